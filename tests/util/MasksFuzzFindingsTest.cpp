// Inputs the masks fuzz target once failed on (tests/util/data/fuzz/masks,
// each described in the folder's README.md): each gives a text in
// proportion to its mask or a Spanish error.
#include <gtest/gtest.h>

#include <QDir>

#include "../../fuzz/MaskInput.h"
#include "common/TestSupport.h"
#include "util/Errors.h"

TEST(MasksFuzzFindings, EachGivesATextOrASpanishError) {
  const QDir dir(quelvo::test::SourcePath(QStringLiteral("tests/util/data/fuzz/masks")));
  QStringList files = dir.entryList(QDir::Files);
  files.removeAll(QStringLiteral("README.md"));
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    const quelvo::fuzz::TMaskInput in = quelvo::fuzz::DecodeMaskInput(quelvo::test::ReadFileBytes(dir.filePath(name)));
    try {
      EXPECT_LE(quelvo::fuzz::FormatMaskInput(in).size(), quelvo::fuzz::MaxMaskText(in));
    } catch (const quelvo::EQuelvoError& e) {
      EXPECT_FALSE(e.Message().isEmpty());
    }
  }
}
