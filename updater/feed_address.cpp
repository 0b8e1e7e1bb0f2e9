#include "feed_address.h"

const wchar_t* configured_feed_address() {
#ifdef VELMARROW_UPDATE_URL
  return VELMARROW_UPDATE_URL;
#else
  return nullptr;
#endif
}
