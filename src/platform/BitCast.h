// The bits of one value read as another type of the same size, as std::bit_cast does where the library has
// it.
#pragma once

#include <cstring>
#include <type_traits>

namespace delvaro {

// Some standard libraries the game is built with (the WebAssembly one among them) lack std::bit_cast; a copy
// of the bytes is the portable form, and compilers turn it into a plain register move.
template <class To, class From> To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From), "bitCast needs two types of the same size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

} // namespace delvaro
