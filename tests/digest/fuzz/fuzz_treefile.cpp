// Fuzz harness for the tree file reader: no crash, no hang, bounded memory, and what it
// reads writes back to bytes that read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "digest/tree/treefile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    norva::TreeTextHooks hooks;
    hooks.GetText = [](const norva::DigestNode& n) {
        return std::u16string(n.Data.Title.view().begin(), n.Data.Title.view().end());
    };
    hooks.NewText = [](norva::DigestNode& n, std::u16string_view t) {
        std::string s;
        for (char16_t u : t) s.push_back(static_cast<char>(u));
        if (s != n.Data.Title.view()) n.Data.Title.assign(s);  // as the viewer: the same text keeps its bytes
    };
    norva::DigestNode root;
    try {
        norva::ReadTree(std::string_view(reinterpret_cast<const char*>(data), size), root, hooks);
    } catch (const std::exception&) {
    }
    std::string once = norva::WriteTree(root, hooks);
    norva::DigestNode again;
    norva::ReadTree(once, again, hooks);  // a fault here escapes and is reported
    if (norva::WriteTree(again, hooks) != once) std::abort();
    return 0;
}
