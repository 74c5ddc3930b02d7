/*
 * Tests size_notice, which tells the window's size against the minimum of 119 x 22. It picks the
 * longest French wording that fits the width and still carries both sizes. This must hold at every
 * width from 20 columns up to the minimum.
 */
#include "platform/terminal/size_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NoticeCase {
    int columns;
    int rows;
    const wchar_t* text;
};

// The longest wording that fits, and both sizes down to 20 columns.
TEST(SizeNotice, BothSizesInTheLongestWordingThatFits) {
    // At 40 columns " Minimum 119 x 22, actuellement 40 x 10 " is exactly 40 characters long. At
    // 39 it no longer fits, so the shorter " Min 119x22, actuel 39x10 " is taken.
    const NoticeCase cases[] = {
        {118, 30, L" Agrandissez la fenêtre : 119 x 22 au minimum (actuellement 118 x 30) "},
        {71, 10, L" Agrandissez la fenêtre : 119 x 22 au minimum (actuellement 71 x 10) "},
        {68, 10, L" Agrandissez : 119 x 22 minimum (actuellement 68 x 10) "},
        {40, 10, L" Minimum 119 x 22, actuellement 40 x 10 "},
        {39, 10, L" Min 119x22, actuel 39x10 "},
        {24, 10, L"Min 119x22 ici 24x10"},
        {20, 5, L"Min 119x22 ici 20x5"},
    };
    for (const NoticeCase& c : cases) {
        const std::wstring notice = size_notice(119, 22, c.columns, c.rows);
        EXPECT_EQ(notice, c.text) << c.columns << " x " << c.rows;
        // size() counts wide characters, so "ê" counts as a single column.
        EXPECT_LE(notice.size(), static_cast<size_t>(c.columns)) << c.columns;
    }
}

TEST(SizeNotice, FitsEveryWidthFromTwentyColumns) {
    for (int columns = 20; columns < 119; ++columns) {
        // Heights of one and two digits change the notice's length, and the fit must hold with
        // either.
        for (int rows : {1, 9, 21, 99}) {
            const std::wstring notice = size_notice(119, 22, columns, rows);
            EXPECT_LE(notice.size(), static_cast<size_t>(columns)) << columns << " x " << rows;
            EXPECT_NE(notice.find(std::to_wstring(columns)), std::wstring::npos);
            EXPECT_NE(notice.find(L"119"), std::wstring::npos);
        }
    }
}

}  // namespace
