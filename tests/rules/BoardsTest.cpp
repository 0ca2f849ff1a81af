// The board of a code, its name and its market-value floor.
#include <gtest/gtest.h>

#include "rules/Boards.h"

namespace kestrova::rules {
namespace {

TEST(BoardsTest, EachCodeGetsItsBoardAndFloor) {
  struct Case {
    const char* code;
    DelistBoard board;
    const char* name;
    double floorYuan;
    bool counted;
  };
  const DelistSettings settings;
  for (const Case& c : {
           Case{"600001", DelistBoard::ShanghaiMain, "沪市主板", 5e8, true},
           Case{"000001", DelistBoard::ShenzhenMain, "深市主板", 5e8, true},
           Case{"300001", DelistBoard::ChiNext, "创业板", 3e8, true},
           Case{"301001", DelistBoard::ChiNext, "创业板", 3e8, true},
           Case{"688001", DelistBoard::Star, "科创板", 3e8, true},
           Case{"689009", DelistBoard::Star, "科创板", 3e8, true},
           Case{"430001", DelistBoard::Beijing, "北交所", 3e8, false},
           Case{"830001", DelistBoard::Beijing, "北交所", 3e8, false},
           Case{"920001", DelistBoard::Beijing, "北交所", 3e8, false},
           Case{"900901", DelistBoard::ShanghaiB, "沪市B股", 3e8, true},
           Case{"200011", DelistBoard::ShenzhenB, "深市B股", 3e8, true},
           Case{"500001", DelistBoard::Other, "", 3e8, false},
           Case{"60000", DelistBoard::Other, "", 3e8, false},
       }) {
    const DelistBoard board = DelistBoardOf(c.code);
    EXPECT_EQ(board, c.board) << c.code;
    EXPECT_EQ(DelistBoardName(board), c.name) << c.code;
    EXPECT_EQ(ValueFloorYuan(board, settings), c.floorYuan) << c.code;
    EXPECT_EQ(Counted(board), c.counted) << c.code;
  }
}

}  // namespace
}  // namespace kestrova::rules
