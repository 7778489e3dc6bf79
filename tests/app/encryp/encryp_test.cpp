#include "app/model/encryp.h"

#include <gtest/gtest.h>

#include <string>

using namespace norva;

namespace {

std::string Transform(TActionType action, const std::string& input, const std::string& key, int seed = 0,
                bool* ok = nullptr) {
    TYavEncryption e;
    e.Action = action;
    e.Input = input;
    e.Key = key;
    e.Seed = [seed] { return seed; };
    bool done = e.Execute();
    if (ok) *ok = done;
    return e.Output;
}

TEST(SitePasswordCipher, KeysAreTheBuildSettings) {
    EXPECT_EQ(SitePasswordKey(), "kiv48");
    EXPECT_EQ(DefaultCipherKey(), "Ria Vok");
    EXPECT_EQ(TYavEncryption().Action, atEncryption);
}

struct Vector {
    const char* key;
    int seed;
    const char* plain;
    const char* cipher;
};

TEST(SitePasswordCipher, KnownTextsBothWays) {
    const Vector vectors[] = {
        {"kiv48", 0x00, "ab", "000A05"},
        // the eighth byte takes the key's first byte again
        {"Ria Vok", 0x10, "abcdefgh", "1023EC31B54DDC2FC5"},
        // an empty key uses the default key over its whole length
        {"", 0x10, "abcdefgh", "1023EC31B54DDC2FC5"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(std::string(v.key) + "/" + v.plain);
        EXPECT_EQ(Transform(atEncryption, v.plain, v.key, v.seed), v.cipher);
        bool ok = false;
        EXPECT_EQ(Transform(atDecryption, v.cipher, v.key, 0, &ok), v.plain);
        EXPECT_TRUE(ok);
    }
}

TEST(SitePasswordCipher, SeedComesFromTheInjectedSource) {
    for (int seed : {0x00, 0x7F, 0xFF}) {
        std::string out = Transform(atEncryption, "password", "kiv48", seed);
        ASSERT_EQ(out.size(), 2u + 2u * 8u);
        EXPECT_EQ(std::stoi(out.substr(0, 2), nullptr, 16), seed);
        for (char c : out) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << out;
    }
    // without an injected source the seed is random, and the text still round-trips
    TYavEncryption e;
    e.Input = "secret";
    ASSERT_TRUE(e.Execute());
    EXPECT_EQ(Transform(atDecryption, e.Output, "", 0), "secret");
}

// Every seed with every byte 1..255, alone and after another byte, under a key whose
// bytes reach the high bit: only 255 after a seed or cipher byte of 255 comes back wrong.
TEST(SitePasswordCipher, EverySeedAndByteRoundTrips) {
    const std::string key = "k\xA4\xA4\xFF";
    int failures = 0;
    for (int seed = 0; seed <= 255; ++seed) {
        for (int b = 1; b <= 255; ++b) {
            const std::string plain(1, static_cast<char>(b));
            std::string back = Transform(atDecryption, Transform(atEncryption, plain, "kiv48", seed), "kiv48");
            if (seed == 255 && b == 255) {
                EXPECT_EQ(back, std::string(1, '\0'));
                ++failures;
                continue;
            }
            ASSERT_EQ(back, plain) << "seed " << seed << " byte " << b;
            const std::string pair = std::string("x") + static_cast<char>(b);
            std::string cipher = Transform(atEncryption, pair, key, seed);
            unsigned before = static_cast<unsigned>(std::stoi(cipher.substr(2, 2), nullptr, 16));
            std::string back2 = Transform(atDecryption, cipher, key);
            if (before == 255 && b == 255)
                EXPECT_EQ(back2[1], '\0');
            else
                ASSERT_EQ(back2, pair) << "seed " << seed << " byte " << b;
        }
    }
    EXPECT_EQ(failures, 1);
}

TEST(SitePasswordCipher, EmptyInputGivesEmptyOutputBothWays) {
    for (TActionType action : {atEncryption, atDecryption}) {
        TYavEncryption e;
        e.Action = action;
        e.Output = "stale";
        EXPECT_TRUE(e.Execute());
        EXPECT_EQ(e.Output, "");
    }
}

TEST(SitePasswordCipher, MalformedTextsGiveNothing) {
    const char* bad[] = {
        "0",        // under four digits
        "00",       // a seed alone
        "000",      // odd
        "000A0",    // odd
        "00G5",     // not hex
        "00 A",     // not hex
        "000A05\n", // trailing junk
        "-10A",     // a sign is no digit
    };
    for (const char* text : bad) {
        bool ok = true;
        EXPECT_EQ(Transform(atDecryption, text, "kiv48", 0, &ok), "") << text;
        EXPECT_FALSE(ok) << text;
    }
    // lower-case digits are still hex digits
    bool ok = false;
    EXPECT_EQ(Transform(atDecryption, "000a05", "kiv48", 0, &ok), "ab");
    EXPECT_TRUE(ok);
}

}  // namespace
