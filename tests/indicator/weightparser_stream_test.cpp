// One byte stream from an indicator, in blocks as a port delivers them: frame
// assembly hands each weight frame and ticket to the indicator view, whose
// message handling runs the two parsers, as in the running program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "app/tessmarkview.h"
#include "indicator/tessmarkdoc.h"
#include "support/poll_loop.h"
#include "support/temp_dir.h"
#include "weightparser_profile.h"

namespace {

using namespace std::chrono_literals;
using tarvex::test::SmaFrame;

TEST(ParserStream, BlocksOfAStreamReachBothParsersThroughTheView) {
  tarvex::test::TempDir folder;
  ::setenv("TARVEX_COMMON_APPDATA", folder.path().c_str(), 1);  // no daily file elsewhere
  ASSERT_EQ(DdeInitializeA(&DdeInst, nullptr, 0, 0), DMLERR_NO_ERROR);
  tarvex::test::PollLoop loop;
  CTessmarkView view;
  view.SetHost(&loop);
  {
    CTessmarkDoc doc;
    doc.AddView(&view);
    CreateDDEItems(doc.Items);
    doc.ProfileBlock = tarvex::test::SmaProfileBlock();
    doc.ProfileBlock.PrintStart[0] = 0x02;
    doc.ProfileBlock.PrintStartLen = 1;
    doc.ProfileBlock.PrintEnd[0] = 0x03;
    doc.ProfileBlock.PrintEndLen = 1;
    tarvex::test::SetBytes(doc.ProfileBlock.Delimiters, doc.ProfileBlock.DelimiterLen, "\r\n");
    doc.ProfileBlock.Items[0].Flag = 102;
    doc.ProfileBlock.Items[0].Name = "NET";
    doc.ConnType = CTessmarkDoc::ConnFile;

    std::string stream = "noise" + SmaFrame('Z', 'G', ' ', "100.5", "lb ");
    stream += "\x02TICKET 7\r\n  880 kg\r\n\x03";
    stream += SmaFrame(' ', 'N', ' ', "880", "kg ");
    // Blocks of 7 bytes cut frames and the ticket apart.
    for (size_t i = 0; i < stream.size(); i += 7) {
      const std::string block = stream.substr(i, 7);
      doc.AssembleFrames(reinterpret_cast<const BYTE*>(block.data()),
                         static_cast<int>(block.size()));
      loop.RunFor(5ms);  // the view takes each hand-over before the next may overwrite it
    }
    ASSERT_TRUE(loop.RunUntil([&] { return doc.Weight.Value == 880.0; }, 2000ms));
    EXPECT_EQ(doc.Weight.Unit, 2);
    EXPECT_STREQ(doc.DisplayLine, "   880  KG N        ");
    EXPECT_NE(view.LogCtrl.GetText().find("NET: 880 kg "), std::string::npos);
    EXPECT_EQ(doc.CaptureIdle, 1);
    doc.RemoveView(&view);
  }
  loop.Forget(&view);
  DdeUninitialize(DdeInst);
  DdeInst = 0;
  ::unsetenv("TARVEX_COMMON_APPDATA");
}

}  // namespace
