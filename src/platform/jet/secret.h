#pragma once
// Bytes that hold a password or a key. Their memory is wiped before it is given back, whenever
// the vector frees it (when it grows as well as when it goes), so no copy stays behind in the
// heap once the secret is gone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kova::jet {

// Overwrites `size` bytes at `data` in a way the compiler does not drop.
void wipe(void* data, std::size_t size);

template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n)
    {
        wipe(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const { return true; }
};

using Secret = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;
using SecretString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// A password given as UTF-8, as UTF-16LE (the form the encryption schemes hash). A byte that is
// not part of well-formed UTF-8 counts as U+FFFD.
Secret utf16Password(std::string_view utf8);

} // namespace kova::jet
