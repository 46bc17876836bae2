/*
 * Builds the tag editor from one table of fields and runs it as a plain Win32 dialog. The same
 * table drives the layout, the filling of the boxes and the reading back, so a new row in it is
 * shown and stored without further code. The caller hands the file over with WM_INITDIALOG, its
 * pointer is kept in the dialog's own user slot, and the tags are written on OK alone.
 */
#include "in_kazo_framework/ui/info_dialog.h"

#include "in_kazo_framework/kazo_file.h"
#include "in_kazo_framework/platform/wide_text.h"

namespace kazo {
namespace {

using Kind = DialogTemplate::DialogControl::Kind;

constexpr u32 singleLine = ES_AUTOHSCROLL;
constexpr u32 multiLine = ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;

// A label, and the edit box to its right.
struct Field {
    const char* tag;
    int id;
    const wchar_t* label;
    RelativePosition labelPosition;
    int labelWidth = 50;
    int boxWidth = 200;
    int boxHeight = 14;
    u32 boxStyle = singleLine;
};

constexpr RelativePosition BelowLabel(unsigned siblingsBack) {
    return {Anchor::BottomLeft, 0, 10, siblingsBack};
}

// Year and Genre share a line: 25 + 5 + 25 + 5 + 140 makes 200, the width of the other boxes.
constexpr Field fields[] = {
    {"title", 600, L"Title:", {Anchor::TopLeft, 7, 10}},
    {"artist", 601, L"Artist:", BelowLabel(2)},
    {"game", 602, L"Game:", BelowLabel(2)},
    {"year", 603, L"Year:", BelowLabel(2), 50, 25},
    {"genre", 604, L"Genre:", {Anchor::TopRight, 5, 3, 1}, 25, 140},
    {"copyright", 605, L"Copyright:", BelowLabel(4)},
    {"comment", 606, L"Comment:", BelowLabel(2), 50, 200, 54, multiLine},
};

KazoFile& InfoDialogFile(HWND dialog) {
    return *reinterpret_cast<KazoFile*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

void ShowTags(HWND dialog, const KazoFile& file) {
    SetWindowTextW(dialog, file.GetFilename().c_str());
    for (const Field& field : fields)
        SetDlgItemTextW(dialog, field.id, Utf8ToWString(file.GetTagValue(field.tag)).c_str());
}

void StoreTags(HWND dialog, KazoFile& file) {
    for (const Field& field : fields) {
        std::wstring text(GetWindowTextLengthW(GetDlgItem(dialog, field.id)) + 1, L'\0');
        GetDlgItemTextW(dialog, field.id, text.data(), std::ssize(text));
        file.SetTagValue(field.tag, WStringToUtf8(text));
    }
    if (!file.GetTagExists("utf8"))
        file.SetTagValue("utf8", "1");
}

} // namespace

DialogTemplate BuildInfoDialog() {
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    dialog.extendedStyle = WS_EX_DLGMODALFRAME;
    dialog.fontFace = L"MS Shell Dlg";
    dialog.fontPoints = 8;

    const auto add = [&](Kind kind, const wchar_t* label, int id, u32 style, int width, int height,
                         RelativePosition position) {
        dialog.Add({.kind = kind,
                    .label = label,
                    .id = id,
                    .style = style,
                    .rect = {.width = width, .height = height},
                    .position = position});
    };
    for (const Field& field : fields) {
        add(Kind::Label, field.label, -1, SS_RIGHT, field.labelWidth, 8, field.labelPosition);
        add(Kind::EditBox, L"", field.id, ES_LEFT | WS_BORDER | WS_TABSTOP | field.boxStyle, field.boxWidth,
            field.boxHeight, {Anchor::TopRight, 5, -3, 1});
    }
    // 50 + 4 + 50 is 104, so Cancel ends flush with the right edge of the comment box.
    add(Kind::Button, L"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 14, {Anchor::BottomRight, -104, 7, 1});
    add(Kind::Button, L"Cancel", IDCANCEL, WS_TABSTOP, 50, 14, {Anchor::TopRight, 4, 0, 1});

    dialog.AutoLayout();
    return dialog;
}

INT_PTR CALLBACK InfoDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        ShowTags(dialog, InfoDialogFile(dialog));
        return TRUE;
    }

    // WM_CLOSE counts as Cancel. Edit boxes send WM_COMMAND too, with their ids from 600 up, and
    // are turned away below with everything else.
    const int command = message == WM_COMMAND ? LOWORD(wParam) : message == WM_CLOSE ? IDCANCEL : 0;
    if (command != IDOK && command != IDCANCEL)
        return FALSE;
    if (command == IDOK)
        StoreTags(dialog, InfoDialogFile(dialog));
    EndDialog(dialog, command);
    return TRUE;
}

} // namespace kazo
