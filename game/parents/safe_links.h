// The parents' links go out only as web or store addresses: http://, https:// (any case) and market://, with
// something after the scheme and no spaces or control characters. OpenAddress hands an admitted address to the
// engine's open-URL facility and logs a refused one.
#pragma once

#include <string_view>

bool IsOpenableAddress(std::string_view address);
bool OpenAddress(std::string_view address);
