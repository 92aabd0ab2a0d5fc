// Text literals that must not compile; the test picks one with -DFAULT_<name>.

#include "gfx/cp437.h"

#if defined(FAULT_CharacterNotInCodePage437)
constexpr Text text = "100 €";
#elif defined(FAULT_TextNotUtf8)
constexpr Text text = "\xC3";
#elif defined(FAULT_TextLongerThan255Characters)
constexpr Text text =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
#endif
