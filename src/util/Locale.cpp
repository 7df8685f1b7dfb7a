#include "util/Locale.h"

#include "util/RunContext.h"

namespace quelvo {

TLocaleSettings& TLocaleSettings::Current() { return TRunContext::Active().locale; }

}  // namespace quelvo
