// Describes a Win32 dialog in memory, with controls placed relative to each other. Sizes are in dialog units.
// It writes each control's DLGITEMTEMPLATE; the header that goes before them is left to whoever shows the dialog.
#pragma once

#include "common/bytes.h"

#include <optional>
#include <string>
#include <vector>

namespace kazo {

// The edge or corner of the reference that an offset counts from. An edge leaves the other coordinate alone.
enum class Anchor { Top, Bottom, Left, Right, TopLeft, BottomLeft, TopRight, BottomRight };

struct RelativePosition {
    static constexpr int keep = -1; // As an offset: leaves that coordinate alone.

    Anchor anchor;
    int dx;
    int dy;
    unsigned siblingsBack = 0; // The reference is the parent for 0, and if there are not that many.
};

struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const DialogRect&) const = default;
};

class DialogTemplate {
public:
    struct DialogControl {
        enum class Kind { Group = 1, EditBox = 2, Label = 3, Button = 5 };

        Bytes GenerateControlTemplate() const;

        Kind kind;
        std::wstring label{}; // A group's is also its name.
        int id = -1;
        u32 style = 0;
        u32 extendedStyle = 0;
        DialogRect rect{};
        std::optional<RelativePosition> position{};
        std::vector<DialogControl> children{}; // Of a group.
    };

    // Adds to the group of that name, or to the dialog itself; at `index`, or at the end. Throws std::runtime_error
    // if there is no such group.
    void Add(DialogControl control, const std::wstring& group = {}, std::optional<std::size_t> index = {});

    // Places the controls, and sizes the groups and the dialog around them.
    void AutoLayout();

    std::wstring caption;
    u32 style = 0;
    u32 extendedStyle = 0;
    std::wstring fontFace;
    u16 fontPoints = 0;
    int width = 0;
    int height = 0;
    std::vector<DialogControl> controls;
};

} // namespace kazo
