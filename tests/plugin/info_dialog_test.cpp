/*
 * Checks the info dialog's computed layout, its behaviour as a real modal window, and the layout
 * rules beneath it. Showing it takes a complete in-memory template, which a helper assembles from
 * a header and the items the dialog generates. The layout tests need no window and compare
 * rectangles in dialog units.
 */
#include "in_kazo_framework/ui/info_dialog.h"

#include "fixtures/loop_format.h"
#include "fixtures/temp_folder.h"
#include "in_kazo_framework/platform/wide_text.h"
#include "plugin/window.h"

#include <gtest/gtest.h>

namespace kazo::test {
namespace {

using Kind = DialogTemplate::DialogControl::Kind;

// The items behind a DLGTEMPLATE header, which is what Windows needs to show them.
Bytes WholeTemplate(const DialogTemplate& dialog) {
    Bytes bytes;
    // DS_SETFONT tells Windows that a point size and face name follow the header; without it they
    // would be read as items.
    appendLE<u32>(bytes, dialog.style | DS_SETFONT);
    appendLE<u32>(bytes, dialog.extendedStyle);
    // The number of items, position and size, no menu, class or caption, and the font.
    for (const int field :
         {int(dialog.controls.size()), 0, 0, dialog.width, dialog.height, 0, 0, 0, +dialog.fontPoints})
        appendLE<u16>(bytes, field);
    // The added terminator is written too, as it marks the end of the face name.
    for (const wchar_t unit : dialog.fontFace + L'\0')
        appendLE<u16>(bytes, unit);
    // Items start on four-byte borders, so 50 bytes would grow to 52. No padding is added between
    // the items below, so each must come already padded.
    bytes.resize((bytes.size() + 3) / 4 * 4);
    for (const auto& control : dialog.controls)
        std::ranges::copy(control.GenerateControlTemplate(), std::back_inserter(bytes));
    return bytes;
}

TEST(InfoDialog, IsLaidOut) {
    const DialogTemplate dialog = BuildInfoDialog();
    EXPECT_EQ(std::pair(dialog.width, dialog.height), std::pair(269, 179));
    std::vector<std::pair<int, int>> corners;
    for (const auto& control : dialog.controls)
        corners.emplace_back(control.rect.x, control.rect.y);
    // Labels stand at x 7 and edit fields at 62, three units higher so that their texts line up;
    // rows are 18 apart. The fourth row holds two pairs, and the last two corners are the buttons.
    EXPECT_EQ(corners, (decltype(corners){{7, 10},
                                          {62, 7},
                                          {7, 28},
                                          {62, 25},
                                          {7, 46},
                                          {62, 43},
                                          {7, 64},
                                          {62, 61},
                                          {92, 64},
                                          {122, 61},
                                          {7, 82},
                                          {62, 79},
                                          {7, 100},
                                          {62, 97},
                                          {158, 158},
                                          {212, 158}}));
}

TEST(InfoDialog, EditsTagsOnOkOnly) {
    const fixtures::TempFolder folder;
    KazoFile file(folder.Write("a.loop", fixtures::LoopFile({}, "title=Old\nyear=2006\n")));
    const Bytes bytes = WholeTemplate(BuildInfoDialog());
    // Cancel comes first: the second round still finds the old title, which shows that the first
    // changed nothing.
    for (const std::string button : {"Cancel", "OK"}) {
        const auto show = [&] {
            // The call returns only when the dialog ends, so the clicks come from the callback
            // given to WithModalWindow. The file reaches the dialog procedure as its parameter and
            // must outlive the call.
            EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), nullptr,
                                              InfoDialogProc, reinterpret_cast<LPARAM>(&file)),
                      button == "OK" ? IDOK : IDCANCEL);
        };
        WithModalWindow(show, WStringToUtf8(file.GetFilename()), [&](const Window& dialog) {
            EXPECT_EQ(dialog.After("Title:").Text(), "Old");
            dialog.After("Title:").SetText("新");
            dialog.Screenshot("info-dialog");
            dialog.Child(button).ClickWithoutWaiting();
            dialog.WaitUntilClosed();
        });
    }
    EXPECT_EQ(file.GetTagValue("title"), "新");
    EXPECT_EQ(file.GetTagValue("year"), "2006");
    // The file had no such tag; confirming adds it along with the non-ASCII title.
    EXPECT_EQ(file.GetTagValue("utf8"), "1");
}

TEST(DialogTemplate, GroupsEncloseTheirControlsAndShareOneWidth) {
    DialogTemplate dialog;
    dialog.Add({.kind = Kind::Group, .label = L"B", .position = {{Anchor::BottomLeft, 0, 2, 1}}});
    // Index 0 puts A before B although it is added later, and B is then placed below it.
    dialog.Add({.kind = Kind::Group, .label = L"A", .position = {{Anchor::TopLeft, 7, 7}}}, {}, 0);
    dialog.Add({.kind = Kind::Label, .rect = {0, 0, 100, 10}, .position = {{Anchor::TopLeft, 6, 11}}}, L"A");
    dialog.Add({.kind = Kind::Label, .rect = {0, 0, 20, 10}, .position = {{Anchor::TopLeft, 6, 11}}}, L"B");
    dialog.Add({.kind = Kind::Button, .rect = {0, 0, 30, 10}, .position = {{Anchor::TopRight, -34, 11}}}, L"B");
    // A control cannot join a group that does not exist.
    EXPECT_THROW(dialog.Add({.kind = Kind::Label}, L"C"), std::runtime_error);
    dialog.AutoLayout();

    // The label starts 6 inside the group and is 100 wide; with 4 more units to the right that
    // makes 110. The height is 11 + 10 + 7 = 28.
    EXPECT_EQ(dialog.controls[0].rect, (DialogRect{7, 7, 110, 28}));
    // B starts 2 below A, at 7 + 28 + 2 = 37, and takes A's width although its own label is much
    // shorter.
    EXPECT_EQ(dialog.controls[1].rect, (DialogRect{7, 37, 110, 28}));
    // Measured from the shared right edge: 7 + 110 - 34 = 83, so it moves with the final width.
    EXPECT_EQ(dialog.controls[1].children[1].rect, (DialogRect{83, 48, 30, 10}));
    // The groups end at 117 and 65, and a margin of 7 is added to both.
    EXPECT_EQ(std::pair(dialog.width, dialog.height), std::pair(124, 72));
}

} // namespace
} // namespace kazo::test
