// The libFuzzer entry of one target. The build names its check (checks.h)
// in TREVANIC_FUZZ_CHECK; a check that finds a fault aborts, which
// libFuzzer reports as a crash and keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checks.h"

#define TREVANIC_STRINGIFY2(x) #x
#define TREVANIC_STRINGIFY(x) TREVANIC_STRINGIFY2(x)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = fuzzcheck::TREVANIC_FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!fault.empty()) {
    std::fprintf(stderr, "\n%s: %s\n", TREVANIC_STRINGIFY(TREVANIC_FUZZ_CHECK), fault.c_str());
    std::abort();
  }
  return 0;
}
