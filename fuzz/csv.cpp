// Fuzz target for the CSV text table: the scanner and the table builder must take any bytes, and on short
// inputs the scanner must agree with the std::regex reference of the same rules.
#include "app/context_at_load.h"
#include "engine/core/log.h"
#include "game/texts/csv_reader.h"
#include "game/texts/texts_parental.h"
#include "tests/game/texts/csv_regex_reference.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (engine::LogHistory::SetEcho(false), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto rows = CSVReader::Read(text);
    const TextsParental table(text);
    (void)table.GetText(LanguageCode::EN, "Code");
    // The reference recurses per character: keep its inputs short.
    if (size <= 256 && rows != csv_reference::Read(text))
        std::abort();
    return 0;
}
