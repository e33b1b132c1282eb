// A name the user gave, as a message shows it back: one line of valid UTF-8
// whatever bytes came in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text a message echoes (a name the user gave), made fit for one line of
// UTF-8 whatever it holds: UTF-8 characters as they are, control characters
// as "?", and each byte that is no part of a UTF-8 character as "\xHH"
// (upper-case hexadecimal). Cut after `limit` of these, with "..." after.
std::string EchoedText(std::string_view text, size_t limit = static_cast<size_t>(-1));
