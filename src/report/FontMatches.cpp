#include "report/FontMatches.h"

#include "report/NextFunction.h"

#include <fontconfig/fontconfig.h>

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using TSubstitute = FcBool (*)(FcConfig*, FcPattern*, FcMatchKind);
using TFontMatch = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);
using TRenderPrepare = FcPattern* (*)(FcConfig*, FcPattern*, FcPattern*);

// A value of a pattern, with its object and binding; a string or set among
// them points into the pattern it was read from.
struct TValue {
  std::string object;
  FcValue value;
  FcValueBinding binding;
};

// A pattern's values in its own order (objects are kept sorted, and each
// object's values in order). fontconfig finds a value by its place in its
// object's list from the list's start, so a pattern of many families, as a
// substitution leaves it, takes long to read: a kept pattern is read once.
std::vector<TValue> ValuesOf(const FcPattern* p) {
  std::vector<TValue> values;
  FcPatternIter it;
  FcPatternIterStart(p, &it);
  if (!FcPatternIterIsValid(p, &it)) return values;
  do {
    const std::string object = FcPatternIterGetObject(p, &it);
    const int n = FcPatternIterValueCount(p, &it);
    for (int i = 0; i < n; ++i) {
      TValue v{object, {}, FcValueBindingStrong};
      FcPatternIterGetValue(p, &it, i, &v.value, &v.binding);
      values.push_back(v);
    }
  } while (FcPatternIterNext(p, &it));
  return values;
}

// The bindings of a pattern's values, in that order, which FcPatternEqual
// does not compare.
std::vector<FcValueBinding> Bindings(const FcPattern* p) {
  std::vector<FcValueBinding> bindings;
  for (const TValue& v : ValuesOf(p)) bindings.push_back(v.binding);
  return bindings;
}

// One question and its answer. The question's patterns are copies taken
// before fontconfig saw them, with their bindings; the answer is a copy of
// what it gave, with its values when it is a substitution's.
struct TAnswer {
  FcConfig* config = nullptr;
  int kind = 0;
  FcPattern* pattern = nullptr;
  FcPattern* font = nullptr;    // FcFontRenderPrepare's font
  FcPattern* answer = nullptr;  // none: fontconfig found none
  FcResult result = FcResultMatch;
  std::vector<FcValueBinding> patternBindings;
  std::vector<FcValueBinding> fontBindings;
  std::vector<TValue> values;  // the answer's, read once

  TAnswer(FcConfig* c, int k, FcPattern* p, FcPattern* f, FcPattern* a, FcResult r)
      : config(c), kind(k), pattern(p), font(f), answer(a), result(r) {
    if (p) patternBindings = Bindings(p);
    if (f) fontBindings = Bindings(f);
  }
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

// Whether a kept question's pattern is the one asked, value for value and
// binding for binding; the asked pattern's bindings are read when first
// needed, once for all the kept questions it is compared with.
bool Same(const FcPattern* kept, const std::vector<FcValueBinding>& keptBindings, const FcPattern* asked,
          std::optional<std::vector<FcValueBinding>>& askedBindings) {
  if (!kept || !asked) return kept == asked;
  if (!FcPatternEqual(kept, asked)) return false;
  if (!askedBindings) askedBindings = Bindings(asked);
  return *askedBindings == keptBindings;
}

// Makes p hold the values, with their bindings. fontconfig settles a "same"
// binding into the binding of the value beside it as it adds a value, so a
// pattern only holds strong and weak values.
void Assign(FcPattern* p, const std::vector<TValue>& values) {
  std::vector<std::string> objects;
  FcPatternIter it;
  FcPatternIterStart(p, &it);
  if (FcPatternIterIsValid(p, &it)) {
    do objects.emplace_back(FcPatternIterGetObject(p, &it));
    while (FcPatternIterNext(p, &it));
  }
  for (const std::string& object : objects) FcPatternDel(p, object.c_str());
  for (const TValue& v : values) {
    if (v.binding == FcValueBindingWeak) FcPatternAddWeak(p, v.object.c_str(), v.value, FcTrue);
    else FcPatternAdd(p, v.object.c_str(), v.value, FcTrue);
  }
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
  std::optional<std::vector<FcValueBinding>> patternBindings, fontBindings;
  const auto [first, last] = kept.answers[question].equal_range(hash);
  for (auto it = first; it != last; ++it) {
    const TAnswer& a = it->second;
    if (a.config == config && a.kind == kind && Same(a.pattern, a.patternBindings, pattern, patternBindings) &&
        Same(a.font, a.fontBindings, font, fontBindings))
      return &a;
  }
  return nullptr;
}

void Keep(TKept& kept, TQuestion question, FcChar32 hash, TAnswer answer) {
  std::lock_guard<std::mutex> lock(kept.mutex);
  if (Find(kept, question, hash, answer.config, answer.kind, answer.pattern, answer.font)) {
    Release(answer);
    return;
  }
  kept.answers[question].emplace(hash, std::move(answer));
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
      Assign(pattern, a->values);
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
  TAnswer answer(c, kind, asked, nullptr, FcPatternDuplicate(pattern), FcResultMatch);
  if (answer.answer) answer.values = ValuesOf(answer.answer);
  Keep(kept, kSubstitute, hash, std::move(answer));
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
  Keep(kept, question, hash, TAnswer(c, 0, asked, askedFont, Copy(answer), result ? *result : FcResultMatch));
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
