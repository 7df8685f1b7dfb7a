// While a shared font matches scope lives, fontconfig's answers are kept and
// given again for the same question: each one given is the one fontconfig
// gives, a pattern that differs only in a binding is asked anew, and a new
// run forgets the last run's answers. Fonts Qt makes in worker threads under
// the scope measure as the ones made without it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fontconfig/fontconfig.h>

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>
#include <thread>
#include <vector>

#include "report/FontMatches.h"

using quelvo::report::TSharedFontMatches;

namespace {

using TSubstitute = FcBool (*)(FcConfig*, FcPattern*, FcMatchKind);
using TFontMatch = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

// fontconfig's own answers, past the program's.
FcPattern* Substituted(FcPattern* p) {
  static const auto real = reinterpret_cast<TSubstitute>(dlsym(RTLD_NEXT, "FcConfigSubstitute"));
  FcPattern* copy = FcPatternDuplicate(p);
  real(nullptr, copy, FcMatchPattern);
  return copy;
}

FcPattern* Matched(FcPattern* p) {
  static const auto real = reinterpret_cast<TFontMatch>(dlsym(RTLD_NEXT, "FcFontMatch"));
  FcResult result;
  return real(nullptr, p, &result);
}

struct TQuestion {
  const char* family;
  double pixelSize;
  bool weak;  // the family added with a weak binding
};

FcPattern* Pattern(const TQuestion& q) {
  FcPattern* p = FcPatternCreate();
  FcValue family;
  family.type = FcTypeString;
  family.u.s = reinterpret_cast<const FcChar8*>(q.family);
  if (q.weak) FcPatternAddWeak(p, FC_FAMILY, family, FcTrue);
  else FcPatternAdd(p, FC_FAMILY, family, FcTrue);
  FcPatternAddDouble(p, FC_PIXEL_SIZE, q.pixelSize);
  return p;
}

// Substitutes and matches the question as Qt does; the matched font's file,
// and the pattern as the configuration left it.
QByteArray FileOf(const TQuestion& q, FcPattern** substitutedOut = nullptr) {
  FcPattern* p = Pattern(q);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  if (substitutedOut) *substitutedOut = FcPatternDuplicate(p);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, p, &result);
  QByteArray file;
  FcChar8* name = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch) file = reinterpret_cast<char*>(name);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(p);
  return file;
}

const std::vector<TQuestion> kQuestions = {
    {"Liberation Serif", 16.0, false}, {"Liberation Serif", 13.333333, false}, {"Arial", 16.0, false},
    {"DejaVu Sans", 12.0, false},      {"Una Familia Que No Existe", 16.0, false}, {"Arial", 16.0, true},
};

}  // namespace

TEST(FontMatches, EveryKeptAnswerIsFontconfigsOwnAndABindingMakesAnotherQuestion) {
  // What fontconfig answers by itself, before any scope.
  std::vector<QByteArray> expected;
  std::vector<FcPattern*> substituted;
  for (const TQuestion& q : kQuestions) {
    FcPattern* p = Pattern(q);
    substituted.push_back(Substituted(p));
    FcPattern* s = FcPatternDuplicate(substituted.back());
    FcDefaultSubstitute(s);
    FcPattern* match = Matched(s);
    FcChar8* name = nullptr;
    expected.emplace_back(match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch
                              ? reinterpret_cast<char*>(name)
                              : "");
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(s);
    FcPatternDestroy(p);
  }
  ASSERT_NE(expected[0], expected[3]);  // the questions do find different fonts

  {
    const TSharedFontMatches scope;
    const long before = TSharedFontMatches::Answered();
    // Asked in a first thread, then again in a second: every answer, kept or
    // not, is fontconfig's, down to the substituted pattern.
    std::vector<std::vector<QByteArray>> files(2);
    std::vector<std::vector<bool>> sameSubstitution(2);
    for (int t = 0; t < 2; ++t) {
      std::thread([&, t] {
        for (size_t i = 0; i < kQuestions.size(); ++i) {
          FcPattern* s = nullptr;
          files[t].push_back(FileOf(kQuestions[i], &s));
          sameSubstitution[t].push_back(FcPatternEqual(s, substituted[i]));
          FcPatternDestroy(s);
        }
      }).join();
      EXPECT_EQ(files[t], expected) << "thread " << t;
      for (size_t i = 0; i < kQuestions.size(); ++i)
        EXPECT_TRUE(sameSubstitution[t][i]) << kQuestions[i].family << " " << kQuestions[i].pixelSize;
    }
    // The second thread's questions were all answered from the first's
    // (a substitution and a match each): none asked anew.
    EXPECT_EQ(TSharedFontMatches::Answered() - before, long(2 * kQuestions.size()));
  }

  // A new run asks again: its first question is not answered from the last run.
  {
    const TSharedFontMatches scope;
    const long before = TSharedFontMatches::Answered();
    EXPECT_EQ(FileOf(kQuestions[0]), expected[0]);
    EXPECT_EQ(TSharedFontMatches::Answered(), before);
  }
  for (FcPattern* p : substituted) FcPatternDestroy(p);
}

TEST(FontMatches, FontsMadeInWorkersMeasureAsWithoutTheScope) {
  auto measure = [] {
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(15);
    font.setBold(true);
    return std::make_pair(QFontInfo(font).family(),
                          QFontMetricsF(font).horizontalAdvance(QStringLiteral("Contrato de trabajo, año 2026")));
  };
  std::pair<QString, qreal> alone;
  std::thread([&] { alone = measure(); }).join();
  ASSERT_EQ(alone.first, QStringLiteral("Liberation Serif"));

  const TSharedFontMatches scope;
  const long before = TSharedFontMatches::Answered();
  std::vector<std::pair<QString, qreal>> inWorkers(3);
  std::vector<std::thread> workers;
  for (auto& result : inWorkers) workers.emplace_back([&result, &measure] { result = measure(); });
  for (std::thread& t : workers) t.join();
  for (const auto& result : inWorkers) EXPECT_EQ(result, alone);
  EXPECT_GT(TSharedFontMatches::Answered(), before);  // the workers' engines shared their answers
}
