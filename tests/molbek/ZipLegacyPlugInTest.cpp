// The encrypted archives of the shared fixtures of the older ZIP methods, unpacked by the ZIP
// plug-in as the host calls it, the password typed into its dialog as a user would.
#include <gtest/gtest.h>

#include <set>

#include "DecoderHarness.h"
#include "PlugInRun.h"
#include "TestSupport.h"

TEST(ZipLegacyPlugIn, EncryptedFixturesUnpackWithTheirPassword) {
  const std::vector<TLegacyFixture> Rows = ReadLegacyManifest();
  if (Rows.empty()) GTEST_SKIP() << "no shared fixtures at " << LegacyFixturePath("");
  std::set<std::string> Archives;
  for (const TLegacyFixture& Row : Rows)
    if (!Row.Password.empty()) Archives.insert(Row.File);
  ASSERT_FALSE(Archives.empty());
  for (const std::string& Archive : Archives) {
    TScratchDir Scratch;
    // One password for the whole archive: one prompt.
    TWindowDriver Typist([](HWND W) { return WindowText(W) == "Password"; },
                         [](HWND W) {
                           HWND Edit = FindWindowExA(W, nullptr, "Edit", nullptr);
                           SendMessageA(Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("secret"));
                           ClickButton(W, "OK");
                         });
    EXPECT_EQ(RunPlugIn("ZIP", opUnpack, LegacyFixturePath(Archive), Scratch.Path()), prOk) << Archive;
    EXPECT_TRUE(Typist.Join()) << Archive;
    for (const TLegacyFixture& Row : Rows) {
      if (Row.File != Archive) continue;
      EXPECT_TRUE(ReadWholeFile(Scratch / Row.Member) == ReadFileBytes(LegacyFixturePath(Row.Expected)))
          << Archive << " " << Row.Member;
    }
  }
}
