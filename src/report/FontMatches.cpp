#include "report/FontMatches.h"

#include "report/NextFunction.h"

#include <fontconfig/fontconfig.h>

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using TSubstitute = FcBool (*)(FcConfig*, FcPattern*, FcMatchKind);
using TFontMatch = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);
using TRenderPrepare = FcPattern* (*)(FcConfig*, FcPattern*, FcPattern*);

// One question and its answer. The question's patterns are copies taken
// before fontconfig saw them; the answer is a copy of what it gave.
struct TAnswer {
  FcConfig* config = nullptr;
  int kind = 0;
  FcPattern* pattern = nullptr;
  FcPattern* font = nullptr;    // FcFontRenderPrepare's font
  FcPattern* answer = nullptr;  // none: fontconfig found none
  FcResult result = FcResultMatch;
};

void Destroy(FcPattern* p) {
  if (p) FcPatternDestroy(p);
}

FcPattern* Copy(const FcPattern* p) { return p ? FcPatternDuplicate(p) : nullptr; }

void Release(const TAnswer& a) {
  Destroy(a.pattern);
  Destroy(a.font);
  Destroy(a.answer);
}

// The bindings of a pattern's values, in its own order (objects are kept
// sorted), which FcPatternEqual does not compare.
std::vector<FcValueBinding> Bindings(const FcPattern* p) {
  std::vector<FcValueBinding> bindings;
  FcPatternIter it;
  FcPatternIterStart(p, &it);
  if (!FcPatternIterIsValid(p, &it)) return bindings;
  do {
    const int n = FcPatternIterValueCount(p, &it);
    for (int i = 0; i < n; ++i) {
      FcValue value;
      FcValueBinding binding = FcValueBindingStrong;
      FcPatternIterGetValue(p, &it, i, &value, &binding);
      bindings.push_back(binding);
    }
  } while (FcPatternIterNext(p, &it));
  return bindings;
}

bool Same(const FcPattern* a, const FcPattern* b) {
  if (!a || !b) return a == b;
  return FcPatternEqual(a, b) && Bindings(a) == Bindings(b);
}

// Makes p hold from's values, with their bindings. fontconfig settles a
// "same" binding into the binding of the value beside it as it adds a value,
// so a pattern only holds strong and weak values.
void Assign(FcPattern* p, const FcPattern* from) {
  std::vector<std::string> objects;
  FcPatternIter it;
  FcPatternIterStart(p, &it);
  if (FcPatternIterIsValid(p, &it)) {
    do objects.emplace_back(FcPatternIterGetObject(p, &it));
    while (FcPatternIterNext(p, &it));
  }
  for (const std::string& object : objects) FcPatternDel(p, object.c_str());
  FcPatternIterStart(from, &it);
  if (!FcPatternIterIsValid(from, &it)) return;
  do {
    const char* object = FcPatternIterGetObject(from, &it);
    const int n = FcPatternIterValueCount(from, &it);
    for (int i = 0; i < n; ++i) {
      FcValue value;
      FcValueBinding binding = FcValueBindingStrong;
      FcPatternIterGetValue(from, &it, i, &value, &binding);
      if (binding == FcValueBindingWeak) FcPatternAddWeak(p, object, value, FcTrue);
      else FcPatternAdd(p, object, value, FcTrue);
    }
  } while (FcPatternIterNext(from, &it));
}

enum TQuestion { kSubstitute, kFontMatch, kRenderPrepare };

struct TKept {
  std::mutex mutex;
  std::unordered_multimap<FcChar32, TAnswer> answers[3];
  std::atomic<int> scopes{0};
  std::atomic<long> answered{0};

  // Drops every answer; called with the mutex held.
  void Forget() {
    for (auto& kept : answers) {
      for (auto& [hash, a] : kept) Release(a);
      kept.clear();
    }
  }
};

TKept& Kept() {
  static TKept* kept = new TKept;  // used by fontconfig's callers until the process ends
  return *kept;
}

bool Active() { return Kept().scopes.load(std::memory_order_acquire) > 0; }

FcConfig* ConfigOf(FcConfig* config) { return config ? config : FcConfigGetCurrent(); }

FcChar32 HashOf(const FcPattern* pattern, const FcPattern* font, int kind) {
  return FcPatternHash(pattern) ^ (font ? FcPatternHash(font) * 31u : 0u) ^ FcChar32(kind) * 0x9E3779B9u;
}

// The kept answer to the question, if there is one; called with the mutex held.
const TAnswer* Find(TKept& kept, TQuestion question, FcChar32 hash, FcConfig* config, int kind,
                    const FcPattern* pattern, const FcPattern* font) {
  const auto [first, last] = kept.answers[question].equal_range(hash);
  for (auto it = first; it != last; ++it) {
    const TAnswer& a = it->second;
    if (a.config == config && a.kind == kind && Same(a.pattern, pattern) && Same(a.font, font)) return &a;
  }
  return nullptr;
}

void Keep(TKept& kept, TQuestion question, FcChar32 hash, TAnswer answer) {
  std::lock_guard<std::mutex> lock(kept.mutex);
  if (Find(kept, question, hash, answer.config, answer.kind, answer.pattern, answer.font)) {
    Release(answer);
    return;
  }
  kept.answers[question].emplace(hash, answer);
}

}  // namespace

extern "C" FcBool FcConfigSubstitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind) {
  static const TSubstitute real = quelvo::report::NextFunction<TSubstitute>("fontconfig", "FcConfigSubstitute");
  if (!pattern || !Active()) return real(config, pattern, kind);
  TKept& kept = Kept();
  FcConfig* const c = ConfigOf(config);
  const FcChar32 hash = HashOf(pattern, nullptr, kind);
  {
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (const TAnswer* a = Find(kept, kSubstitute, hash, c, kind, pattern, nullptr)) {
      Assign(pattern, a->answer);
      ++kept.answered;
      return FcTrue;
    }
  }
  FcPattern* const asked = FcPatternDuplicate(pattern);
  const FcBool done = real(config, pattern, kind);
  if (!done || !asked) {
    Destroy(asked);
    return done;
  }
  Keep(kept, kSubstitute, hash, TAnswer{c, kind, asked, nullptr, FcPatternDuplicate(pattern), FcResultMatch});
  return done;
}

namespace {

// The kept answer to a question whose answer is a new pattern (a match, a
// font prepared for rendering), or else fontconfig's, kept for the next time.
template <typename Ask>
FcPattern* KeptOrAsked(TQuestion question, FcConfig* config, FcPattern* pattern, FcPattern* font, FcResult* result,
                       Ask ask) {
  TKept& kept = Kept();
  FcConfig* const c = ConfigOf(config);
  const FcChar32 hash = HashOf(pattern, font, 0);
  {
    std::lock_guard<std::mutex> lock(kept.mutex);
    if (const TAnswer* a = Find(kept, question, hash, c, 0, pattern, font)) {
      ++kept.answered;
      if (result) *result = a->result;
      return Copy(a->answer);
    }
  }
  FcPattern* const asked = FcPatternDuplicate(pattern);
  FcPattern* const askedFont = Copy(font);
  FcPattern* const answer = ask();
  if (!asked || (font && !askedFont)) {
    Destroy(asked);
    Destroy(askedFont);
    return answer;
  }
  Keep(kept, question, hash, TAnswer{c, 0, asked, askedFont, Copy(answer), result ? *result : FcResultMatch});
  return answer;
}

}  // namespace

extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
  static const TFontMatch real = quelvo::report::NextFunction<TFontMatch>("fontconfig", "FcFontMatch");
  if (!pattern || !result || !Active()) return real(config, pattern, result);
  return KeptOrAsked(kFontMatch, config, pattern, nullptr, result, [&] { return real(config, pattern, result); });
}

extern "C" FcPattern* FcFontRenderPrepare(FcConfig* config, FcPattern* pattern, FcPattern* font) {
  static const TRenderPrepare real = quelvo::report::NextFunction<TRenderPrepare>("fontconfig", "FcFontRenderPrepare");
  if (!pattern || !font || !Active()) return real(config, pattern, font);
  return KeptOrAsked(kRenderPrepare, config, pattern, font, nullptr, [&] { return real(config, pattern, font); });
}

namespace quelvo::report {

// The answers are forgotten as the first scope of a run begins and as the
// last one ends: a question still under way as the last ends may keep its
// answer, and the next run's first scope drops it.
TSharedFontMatches::TSharedFontMatches() {
  TKept& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mutex);
  if (kept.scopes.load() == 0) kept.Forget();
  kept.scopes.fetch_add(1, std::memory_order_release);
}

TSharedFontMatches::~TSharedFontMatches() {
  TKept& kept = Kept();
  if (kept.scopes.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    std::lock_guard<std::mutex> lock(kept.mutex);
    kept.Forget();
  }
}

long TSharedFontMatches::Answered() { return Kept().answered.load(); }

}  // namespace quelvo::report
