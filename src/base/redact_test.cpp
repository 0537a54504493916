#include "base/redact.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/log.h"

namespace lw {
namespace {

struct Row {
  std::string in, want;
};

class Redact : public ::testing::Test {
 protected:
  void TearDown() override { setRedactHomeForTesting(std::nullopt); }
  static void expectRows(std::initializer_list<Row> rows) {
    for (const Row& r : rows) EXPECT_EQ(redact(r.in), r.want) << "input: " << r.in;
  }
};

TEST_F(Redact, HomeFolderAndUserName) {
  setRedactHomeForTesting("C:\\Users\\Ann");
  expectRows({
      {"C:\\Users\\Ann\\Documents\\x.json", "%USERPROFILE%\\Documents\\x.json"},
      {"c:/users/ann/Documents", "%USERPROFILE%/Documents"},
      {"saved by Ann, ANN and ann.", "saved by %USER%, %USER% and %USER%."},
      {"Annabel Ann_2 Joann 2Ann", "Annabel Ann_2 Joann 2Ann"},
      {"(Ann)-Ann.", "(%USER%)-%USER%."},
  });
  setRedactHomeForTesting("/home/a.b+c/");
  expectRows({
      {"open /HOME/A.B+C/x and /home/aXb+c/y", "open %USERPROFILE%/x and /home/aXb+c/y"},
      {"a.b+c", "%USER%"},
  });
}

TEST_F(Redact, ShortOrMissingHomeLeavesNamesButStillScrubsSecrets) {
  setRedactHomeForTesting("C:\\Users\\A");
  expectRows({{"C:\\Users\\A\\x A a", "%USERPROFILE%\\x A a"}});
  setRedactHomeForTesting("");
  expectRows({
      {"/home/ann ann", "/home/ann ann"},
      {"password=abcdef", "password=[removed]"},
  });
}

TEST_F(Redact, KeyShapesAndCodeHostTokens) {
  setRedactHomeForTesting("");
  const std::string a16 = "abcdefghij_-1234";  // 16 key characters
  const std::string n30 = "abcdefghijABCDEFGHIJ0123456789";
  expectRows({
      {"k=sk-or-" + a16 + " end", "k=[removed] end"},
      {"k=sk-" + a16, "k=[removed]"},
      {"k=sk-" + a16.substr(1), "k=sk-" + a16.substr(1)},
      {"SK-" + a16, "SK-" + a16},
      {"hf_abcdefghij123456", "[removed]"},
      {"hf_abcdefghij12345", "hf_abcdefghij12345"},
      {"hf_abcdefgh-ijklmnop", "hf_abcdefgh-ijklmnop"},
      {"AIza" + a16 + "wxyz", "[removed]"},
      {"AIza" + a16 + "wxy", "AIza" + a16 + "wxy"},
      {std::string(32, 'e') + ".abcdefghij.sig", "[removed].sig"},
      {std::string(31, 'e') + ".abcdefghij", std::string(31, 'e') + ".abcdefghij"},
      {"ghp_" + n30 + " gho_" + n30 + " ghu_" + n30 + " ghs_" + n30 + " ghr_" + n30,
       "[removed] [removed] [removed] [removed] [removed]"},
      {"ghp_" + n30.substr(1), "ghp_" + n30.substr(1)},
      {"ghx_" + n30, "ghx_" + n30},
      {"github_pat_" + n30 + "_x", "[removed]"},
  });
}

TEST_F(Redact, CredentialValuesKeepTheirLabel) {
  setRedactHomeForTesting("");
  expectRows({
      {"password=abcde", "password=abcde"},
      {"password=abcdef", "password=[removed]"},
      {"Secret: 'hunter22'", "Secret: '[removed]'"},
      {"api_key = \"abcdef12\", next", "api_key = \"[removed]\", next"},
      {"apikey:abcdef API-KEY=abcdef AccessToken=abcdef", "apikey:[removed] API-KEY=[removed] AccessToken=[removed]"},
      {"?access_token=abcdefgh&x=1", "?access_token=[removed]&x=1"},
      {"passwd=abcdef;next", "passwd=[removed];next"},
      {"Authorization: Bearer abcdefgh", "Authorization: Bearer [removed]"},
      {"'authorization'='xyz12345'", "'authorization'='[removed]'"},
      {"bearer   xyz123456", "bearer   [removed]"},
      {"mypassword=abcdefg notasecret=abcdefg", "mypassword=abcdefg notasecret=abcdefg"},
      {"DB_PASSWORD=hunter22 x-secret: abcdefgh\npassword=abcdefg", "DB_PASSWORD=[removed] x-secret: [removed]\npassword=[removed]"},
      {"HTTP_AUTHORIZATION=Bearer abcdefgh", "HTTP_AUTHORIZATION=Bearer [removed]"},
      {"password = abc def", "password = abc def"},
      // A stray byte that is not UTF-8 does not end the value early.
      {"password=abc\xff" "defghi rest", "password=[removed] rest"},
  });
}

TEST_F(Redact, ControlTokens) {
  expectRows({
      {"GET /ctl?token=0123abcd&x", "GET /ctl?token=[removed]&x"},
      {"TOKEN=0123ABCDEF", "TOKEN=[removed]"},
      {"token=0123abc", "token=0123abc"},
      {"/r/0123456789abcdef/pad", "/r/[removed]/pad"},
      {"/R/0123456789ABCDE", "/R/0123456789ABCDE"},
  });
  EXPECT_EQ(ctlTokenScrub("see /r/0123456789abcdef and token=deadbeef"), "see /r/[removed] and token=[removed]");
  EXPECT_EQ(ctlTokenScrub("password=abcdefgh"), "password=abcdefgh");
}

TEST(RunTails, BannerAndRunCut) {
  EXPECT_EQ(runBanner("Lumaweave - Built by Corvana", "1.2.3", "2025-10-31 18:05:09"),
            "===== RUN Lumaweave - Built by Corvana 1.2.3 started 2025-10-31 18:05:09 =====");
  const std::string b1 = "===== RUN p 1 started a =====\r\n";  // first line, without a stamp
  const std::string b2 = "10:00:00.000 ===== RUN p 1 started b =====\r\n";
  const std::string b3 = "11:00:00.000 ===== RUN p 1 started c =====\r\n";
  const std::string body = "10:00:01.000 work\r\n";
  const std::string log3 = b1 + body + b2 + body + b3 + body;
  EXPECT_EQ(tailRuns(log3, 2, 100000), b2 + body + b3 + body);
  EXPECT_EQ(tailRuns(log3, 3, 100000), log3);
  EXPECT_EQ(tailRuns(log3, 1, 100000), b3 + body);
  EXPECT_EQ(tailRuns(log3, 2, 10), (b3 + body).substr(b3.size() + body.size() - 10));
  EXPECT_EQ(tailRuns(log3, 0, 100000), log3);
  // One banner, or none: the whole text up to the limit.
  EXPECT_EQ(tailRuns(body + b2 + body, 2, 100000), body + b2 + body);
  EXPECT_EQ(tailRuns(body + body, 2, 5), "ork\r\n");
  // The byte cut may split a character.
  EXPECT_EQ(tailRuns("x\xc3\xa9", 2, 1), "\xa9");
}

TEST(RunTails, RedactTailCutsAtALineFirst) {
  const int limit = 1000;
  auto dropX = [](std::string_view t) {
    std::string s;
    for (char c : t)
      if (c != 'x') s.push_back(c);
    return s;
  };
  // The front cut lands right after a time stamp, so the piece would begin with what looks like a
  // banner; it must not count as a run start.
  const std::string oldBanner = "12:00:00.000 ===== RUN old =====\n";
  const std::string newRun = "13:00:00.000 ===== RUN new =====\nbody\n";
  std::string filler;
  while (filler.size() < limit + 65536 - newRun.size()) filler += std::string(99, 'x') + "\n";
  filler.resize(limit + 65536 - newRun.size() + 13 - oldBanner.size());
  std::string text = oldBanner + filler + newRun;
  ASSERT_EQ(text.size(), static_cast<size_t>(limit) + 65536 + 13);
  std::string got = redactTailRuns(text, 2, limit, dropX);
  EXPECT_EQ(got.find("old"), std::string::npos);
  EXPECT_NE(got.find("RUN new"), std::string::npos);
  EXPECT_LE(got.size(), static_cast<size_t>(limit));

  // A text within limit + 64 KiB keeps its first line even when it is partial.
  EXPECT_EQ(redactTailRuns("d =====\nabc\n", 2, limit, dropX), "d =====\nabc\n");
  // The limit counts redacted bytes.
  EXPECT_EQ(redactTailRuns("xxxxxxab", 2, 2, dropX), "ab");
}

TEST(RunTails, TailOfTheLogFile) {
  namespace fs = std::filesystem;
  resetLogForTesting();
  fs::path dir = fs::path(::testing::TempDir()) / "lw_tail_log";
  fs::remove_all(dir);
  EXPECT_EQ(tailLogRuns(2, 1000), "");  // no log at all
  openLog(dir.string());
  logf("%s", runBanner("p", "1", "a"));
  logf("first run");
  logf("%s", runBanner("p", "1", "b"));
  logf("second run password=%s", "abcdefgh");
  logf("%s", runBanner("p", "1", "c"));
  logf("third run");
  std::string tail = tailLogRuns(2, 200000);
  EXPECT_EQ(tail.find("first run"), std::string::npos);
  EXPECT_NE(tail.find("started b"), std::string::npos);
  EXPECT_NE(tail.find("password=[removed]"), std::string::npos);
  EXPECT_TRUE(tail.ends_with("third run\r\n"));
  resetLogForTesting();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lw
