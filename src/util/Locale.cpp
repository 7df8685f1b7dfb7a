#include "util/Locale.h"

namespace quelvo {

TLocaleSettings& TLocaleSettings::Current() {
  static TLocaleSettings settings;
  return settings;
}

}  // namespace quelvo
