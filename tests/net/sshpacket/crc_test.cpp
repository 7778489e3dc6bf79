// The SSH-1 checksum against fixed values and Python's binascii (started from 0, no
// final complement: crc32(d, 0xFFFFFFFF) ^ 0xFFFFFFFF).
#include <gtest/gtest.h>

#include <openssl/rand.h>

#include "net/ssh/sshcrc.h"
#include "net/sshcrypto/tools.h"

using namespace norva;
using namespace sshtest;

TEST(SSH1Crc, KnownValuesAndPython) {
    EXPECT_EQ(SSH1CRC32("", 0), 0u);
    EXPECT_EQ(SSH1CRC32("abc", 3), 0xCA6598D0u);
    // Continuing from a start value is the same as one run.
    EXPECT_EQ(SSH1CRC32("c", 1, SSH1CRC32("ab", 2)), 0xCA6598D0u);

    std::string args, blocks[6];
    for (int i = 0; i < 6; ++i) {
        blocks[i].resize(size_t(1 + i * 97));
        RAND_bytes(reinterpret_cast<unsigned char*>(blocks[i].data()), int(blocks[i].size()));
        args += " " + Hex(blocks[i]);
    }
    ScratchDir dir;
    dir.Write("crc.py",
              "import binascii,sys\n"
              "for h in sys.argv[1:]: print('%08x' % (binascii.crc32(bytes.fromhex(h),0xFFFFFFFF)^0xFFFFFFFF))\n");
    const std::string expect = RunTool(std::string(kPython) + " " + dir.File("crc.py") + args);
    ASSERT_FALSE(expect.empty()) << "python3 missing";
    std::string got;
    char line[16];
    for (const auto& b : blocks) {
        snprintf(line, sizeof line, "%08x\n", SSH1CRC32(b.data(), b.size()));
        got += line;
    }
    EXPECT_EQ(got, expect);
}
