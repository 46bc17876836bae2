#include "in_kazo_framework/ui/dialog_template.h"

#include "in_kazo_framework/platform/wide_text.h"

#include <algorithm>
#include <stdexcept>

#include <windows.h>

namespace kazo {
namespace {

using Control = DialogTemplate::DialogControl;
using Kind = Control::Kind;

constexpr int margin = 7;
constexpr int groupRightMargin = 4;

u16 ClassAtom(Kind kind) {
    constexpr u16 button = 0x80, edit = 0x81, text = 0x82;
    return kind == Kind::EditBox ? edit : kind == Kind::Label ? text : button;
}

bool FromBottom(Anchor anchor) {
    return anchor == Anchor::Bottom || anchor == Anchor::BottomLeft || anchor == Anchor::BottomRight;
}

bool FromRight(Anchor anchor) {
    return anchor == Anchor::Right || anchor == Anchor::TopRight || anchor == Anchor::BottomRight;
}

// Such a control cannot be placed before its parent has a size, and adds nothing to that size.
bool NeedsParentSize(const Control& control) {
    const auto& position = control.position;
    return position && position->siblingsBack == 0 && (FromBottom(position->anchor) || FromRight(position->anchor));
}

void Place(std::vector<Control>& controls, std::size_t index, const DialogRect& parent) {
    Control& control = controls[index];
    if (!control.position)
        return;
    const auto [anchor, dx, dy, back] = *control.position;
    const DialogRect& reference = back != 0 && back <= index ? controls[index - back].rect : parent;
    if (dx != RelativePosition::keep && anchor != Anchor::Top && anchor != Anchor::Bottom)
        control.rect.x = reference.x + (FromRight(anchor) ? reference.width : 0) + dx;
    if (dy != RelativePosition::keep && anchor != Anchor::Left && anchor != Anchor::Right)
        control.rect.y = reference.y + (FromBottom(anchor) ? reference.height : 0) + dy;
}

void PlaceAll(std::vector<Control>& controls, const DialogRect& parent) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Place(controls, i, parent);
        PlaceAll(controls[i].children, controls[i].rect);
    }
}

// Grows `parent` around those of its controls that are in place.
void Enclose(const std::vector<Control>& controls, DialogRect& parent, int rightMargin) {
    for (const Control& control : controls) {
        if (NeedsParentSize(control))
            continue;
        parent.width = std::max(parent.width, control.rect.x + control.rect.width - parent.x + rightMargin);
        parent.height = std::max(parent.height, control.rect.y + control.rect.height - parent.y + margin);
    }
}

// Places what can be placed while `parent` has no size, and sizes the groups on the way.
void PlaceAndMeasure(std::vector<Control>& controls, const DialogRect& parent) {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Control& control = controls[i];
        if (!NeedsParentSize(control))
            Place(controls, i, parent);
        if (control.kind == Kind::Group) {
            PlaceAndMeasure(control.children, control.rect);
            control.rect.width = control.rect.height = 0;
            Enclose(control.children, control.rect, groupRightMargin);
        }
    }
}

} // namespace

Bytes Control::GenerateControlTemplate() const {
    constexpr u16 atomFollows = 0xFFFF;

    Bytes item;
    appendLE<u32>(item, style | WS_CHILD | WS_VISIBLE | (kind == Kind::Group ? BS_GROUPBOX : 0));
    appendLE<u32>(item, extendedStyle);
    for (const int field : {rect.x, rect.y, rect.width, rect.height, id})
        appendLE<u16>(item, static_cast<u16>(field));
    appendLE<u16>(item, atomFollows);
    appendLE<u16>(item, ClassAtom(kind));
    for (const wchar_t unit : label)
        appendLE<u16>(item, unit);
    // The label's terminator and the size of the creation data are 0, and items are aligned to 4 bytes.
    item.resize((item.size() + 2 * sizeof(u16) + 3) / 4 * 4);
    return item;
}

void DialogTemplate::Add(DialogControl control, const std::wstring& group, std::optional<std::size_t> index) {
    std::vector<Control>* list = &controls;
    if (!group.empty()) {
        const auto found = std::ranges::find_if(
            controls, [&](const Control& other) { return other.kind == Kind::Group && other.label == group; });
        if (found == controls.end())
            throw std::runtime_error("Group " + WStringToUtf8(group) + " was not found.");
        list = &found->children;
    }
    list->insert(index && *index < list->size() ? list->begin() + *index : list->end(), std::move(control));
}

void DialogTemplate::AutoLayout() {
    DialogRect dialog;
    PlaceAndMeasure(controls, dialog);

    int groupWidth = 0;
    for (const Control& control : controls) {
        if (control.kind == Kind::Group)
            groupWidth = std::max(groupWidth, control.rect.width);
    }
    for (Control& control : controls) {
        if (control.kind == Kind::Group)
            control.rect.width = groupWidth;
    }

    Enclose(controls, dialog, margin);
    width = dialog.width;
    height = dialog.height;
    PlaceAll(controls, dialog);
}

} // namespace kazo
