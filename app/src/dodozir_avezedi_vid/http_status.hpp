#pragma once
// How an HTTP status appears in messages: its number and its standard reason phrase.

#include <string>

namespace dodozir_avezedi_vid::http {

// "409 Conflict", "500 Internal Server Error"; a code without a standard phrase gives
// "299 <unknown status code>".
std::string status_text(long code);

}  // namespace dodozir_avezedi_vid::http
