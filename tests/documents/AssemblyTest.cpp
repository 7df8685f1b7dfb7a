// The document assembly of one contract: merge only without pictures, the
// normaliser pass by the work files with pictures, work files gone and the
// row's edit cancelled in every outcome; the fetch of a server file.
#include <QDir>
#include <QFile>

#include "RunFixture.h"
#include "merge/MergeEngine.h"
#include "documents/DocumentAssembly.h"
#include "richtext/RtfError.h"
#include "richtext/RtfNormalizer.h"

namespace quelvo::test {
namespace {

using documents::GenerarCuerpoRpt;

class AssemblyTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    TMergeTarget target;
    target.company = 1;
    target.templateCode = 6;
    target.employee = 43567890;
    target.contract = QStringLiteral("1001");
    texto = PosicionarContrato(*dm, target);
    // The document row as the run leaves it before the first contract.
    dm->CdsCuepoRpt->EmptyDataSet();
    dm->CdsCuepoRpt->Append();
    dm->CdsCuepoRpt->FieldByName("CUE_REPT")->SetAsString("ANTERIOR");
    dm->CdsCuepoRpt->Post();
  }
  void SetLogo() {
    dm->CdsCuepoRpt->Edit();
    dm->CdsCuepoRpt->FieldByName("RUT_LOGO")
        ->SetAsBytes(ReadFileBytes(SourcePath("demo/pictures/logo_cafe_andino.png")));
    dm->CdsCuepoRpt->Post();
  }
  QString Body() const { return dm->CdsCuepoRpt->FieldByName("CUE_REPT")->AsString(); }
  QString texto;
};

TEST_F(AssemblyTest, WithoutPicturesStoresTheMergedBodyAndWritesNoFile) {
  // A folder where the work file would go: writing it would fail.
  ASSERT_TRUE(QDir().mkpath(work + "/Reporte.Rtf"));
  GenerarCuerpoRpt(*dm, work);
  const QString merged = CuerpoReporte(*dm, texto).trimmed();
  EXPECT_EQ(Body(), merged);
  EXPECT_TRUE(Body().startsWith("{\\rtf"));
  EXPECT_TRUE(FilesIn(work).isEmpty());
  EXPECT_EQ(dm->CdsCuepoRpt->State(), TDataSetState::dsBrowse);
}

TEST_F(AssemblyTest, LogoOnlyPassesTheBodyThroughTheNormaliserAndRemovesTheWorkFiles) {
  SetLogo();
  GenerarCuerpoRpt(*dm, work);
  const QByteArray merged = CuerpoReporte(*dm, texto).trimmed().toUtf8();
  EXPECT_EQ(Body(), QString::fromLatin1(richtext::NormalizeRtf(merged)));
  EXPECT_NE(Body().toUtf8(), merged);
  EXPECT_TRUE(FilesIn(work).isEmpty()) << FilesIn(work).join(",").toStdString();
  EXPECT_EQ(dm->CdsCuepoRpt->State(), TDataSetState::dsBrowse);
}

TEST_F(AssemblyTest, AFailingPassRemovesTheWorkFilesAndCancelsTheRowEdit) {
  SetLogo();
  // A template text that is no rich text makes the normaliser fail.
  dm->QryNmPacnt->Edit();
  dm->QryNmPacnt->FieldByName("TEX_REPO")->SetAsString("Texto sin formato para <<nomempl>>");
  dm->QryNmPacnt->Post();
  EXPECT_THROW(GenerarCuerpoRpt(*dm, work), richtext::ERtfError);
  EXPECT_TRUE(FilesIn(work).isEmpty()) << FilesIn(work).join(",").toStdString();
  EXPECT_EQ(dm->CdsCuepoRpt->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Body(), "ANTERIOR");
}

TEST_F(AssemblyTest, RecibeArchivoFetchesTheServerFileIntoTheWorkFolder) {
  const QByteArray bytes = ReadFileBytes(SourcePath("demo/pictures/firma_representante_andino.png"));
  ASSERT_TRUE(QDir().mkpath(sSettings->fileStoreRoot + "/plantillas/firmas"));
  WriteFileBytes(sSettings->fileStoreRoot + "/plantillas/firmas/f1.png", bytes);

  const QString local = documents::RecibeArchivo(*dm, "D:/plantillas/firmas/f1.png", work);
  EXPECT_EQ(local, QDir(work).absoluteFilePath("f1.png"));
  EXPECT_EQ(ReadFileBytes(local), bytes);
  EXPECT_EQ(recorder->fetched, QStringList{"D:\\plantillas\\firmas\\f1.png"});
}

TEST_F(AssemblyTest, RecibeArchivoOfAMissingFileNamesTheTransferError) {
  try {
    documents::RecibeArchivo(*dm, "D:/plantillas/firmas/no-existe.png", work);
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Error al recuperar el archivo: ")) << e.what();
  }
  EXPECT_FALSE(QFile::exists(work + "/no-existe.png"));
}

}  // namespace
}  // namespace quelvo::test
