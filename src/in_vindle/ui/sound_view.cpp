/*
 * Shows the state of the channels and passes the user's mutes on to the settings and the player.
 * The constructor builds the controls and keeps pointers to them in rows. From then on a timer
 * calls Update, which takes a snapshot from the player's link, has SoundViewRow::Describe turn
 * each channel into texts and gauge values, and redraws what differs. The timer leaves the mute
 * boxes alone, so a change of mutes from elsewhere needs a call of SetMuteBoxes. Closing the
 * window only hides it; Dismiss also deletes it.
 */
#include "in_vindle/ui/sound_view.h"

#include "common/bits.h"
#include "in_vindle/sound_view_row.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/gbsizer.h>
#include <wx/scopeguard.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace kazo {
namespace {

// Windows rounds this up to two beats of its 64 Hz clock.
constexpr int refreshIntervalMs = 25;

// The mute boxes take the ids from firstMuteBoxId up, 3 to 18 for 16 channels, so the id alone
// tells the channel. That entry has to stay last, or the ids would overlap.
enum ControlId { volumeModeId = 1, unmuteAllId, firstMuteBoxId };

// Two groups of channels stand side by side, under a line of buttons and two of headers. A channel takes two lines.
constexpr int channelCount = ncsf::channelCount;
constexpr int channelsPerGroup = 8;
// Cells fill six of these, and the seventh stays empty to keep the groups apart.
constexpr int columnsPerGroup = 7;
constexpr int firstChannelLine = 3;

constexpr int windowBorder = 10;
constexpr int buttonBorder = 5;
constexpr int cellBorder = 1;

// Only what has changed is drawn again.
void SetText(wxStaticText* label, const wxString& text) {
    if (label->GetLabel() != text)
        label->SetLabel(text);
}

// The native bar glides up to a higher value, but jumps down to a lower one. So each is reached from above.
void SetGauge(wxGauge* gauge, int value) {
    if (gauge->GetValue() == value)
        return;
    // The wider range makes room for value + 1 when the value is already the highest one. The last
    // step is then always downwards, which the bar shows at once.
    gauge->SetRange(SoundViewRow::gaugeRange + 1);
    gauge->SetValue(value + 1);
    gauge->SetValue(value);
    gauge->SetRange(SoundViewRow::gaugeRange);
}

} // namespace

SoundView::SoundView(KazoConfig_NCSF& config, std::shared_ptr<SoundViewLink> link)
    : wxDialog(nullptr, wxID_ANY, "Sound View", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxDIALOG_NO_PARENT),
      settings(config), player(std::move(link)) {
    auto* grid = new wxGridBagSizer;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, windowBorder);
    AddButtons(*grid);
    for (int channel = 0; channel < channelCount; ++channel) {
        const int firstColumn = channel / channelsPerGroup * columnsPerGroup;
        const int place = channel % channelsPerGroup;
        if (place == 0)
            AddHeaders(*grid, firstColumn);
        rows[channel] = AddRow(*grid, channel, firstChannelLine + 2 * place, firstColumn);
    }
    // The size is fitted while the channels' texts are still empty, so headers and gauges set the
    // column widths. Later texts do not resize their labels.
    SetSizerAndFit(sizer);
    CentreOnScreen();
    SetDoubleBuffered(true);

    SetMuteBoxes();
    Update();

    Bind(wxEVT_TOGGLEBUTTON, &SoundView::OnVolumeModeToggle, this, volumeModeId);
    Bind(wxEVT_BUTTON, &SoundView::OnUnmuteAll, this, unmuteAllId);
    Bind(wxEVT_CHECKBOX, &SoundView::OnMuteCheck, this, firstMuteBoxId, firstMuteBoxId + channelCount - 1);
    // The event is not skipped, so wxWidgets' own close handling does not follow and the object
    // lives on until Dismiss.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Retire(); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Update(); });
    refreshTimer.Start(refreshIntervalMs);
}

void SoundView::AddButtons(wxGridBagSizer& grid) {
    grid.Add(new wxToggleButton(this, volumeModeId, "Vol. Mode"), {0, 0}, {1, 2}, wxLEFT | wxBOTTOM, buttonBorder);
    grid.Add(new wxButton(this, unmuteAllId, "Unmute All"), {0, 5}, {1, 1}, wxRIGHT | wxBOTTOM | wxALIGN_RIGHT,
             buttonBorder);
}

void SoundView::AddHeaders(wxGridBagSizer& grid, int firstColumn) {
    struct Header {
        const char* upper;
        const char* lower;
        int width;
        int columns;
    };
    constexpr Header headers[] = {{"Volume", "Pan", 150, 2},
                                  {"Repeat Mode", "Format", 108, 1},
                                  {"State", "Loop Start", 90, 1},
                                  {"Timer Value", "Sound Pos / Len", 132, 1}};

    const auto newLabel = [this](const char* text, int width) {
        return new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, FromDIP(wxSize(width, wxDefaultCoord)),
                                wxALIGN_CENTRE_HORIZONTAL | wxBORDER_STATIC);
    };
    int column = firstColumn + 1;
    for (const Header& header : headers) {
        const wxGBSpan span(1, header.columns);
        grid.Add(newLabel(header.upper, header.width), {1, column}, span, wxALL, cellBorder);
        // It has no width of its own and is stretched to that of the column, which the upper label
        // sets.
        grid.Add(newLabel(header.lower, wxDefaultCoord), {2, column}, span, wxEXPAND | wxALL, cellBorder);
        column += header.columns;
    }
}

SoundView::Row SoundView::AddRow(wxGridBagSizer& grid, int channel, int line, int firstColumn) {
    // The controls go into the cells in reading order.
    constexpr int cellsPerLine = 6;
    int cell = 0;
    const auto add = [&](auto* control, int flags) {
        grid.Add(control, {line + cell / cellsPerLine, firstColumn + cell % cellsPerLine}, {1, 1}, wxALL | flags,
                 cellBorder);
        ++cell;
        return control;
    };
    const auto addAtEdge = [&](auto* control) { return add(control, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL); };
    const auto addGauge = [&] {
        return add(new wxGauge(this, wxID_ANY, SoundViewRow::gaugeRange, wxDefaultPosition, FromDIP(wxSize(102, 18)),
                               wxGA_HORIZONTAL | wxGA_SMOOTH),
                   wxALIGN_CENTER_VERTICAL);
    };
    const auto addText = [&] {
        return add(new wxStaticText(this, wxID_ANY, {}, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE),
                   wxEXPAND);
    };

    addAtEdge(new wxStaticText(this, wxID_ANY, wxString::Format("#%02d", channel)));
    // A braced list is evaluated from left to right, so the order of these calls decides the
    // cells. The number took cell 0, the next five fill the first line, and the mute box is cell
    // 6, which starts the second line under the number. Moving a member of Row moves its control.
    return {.volumeGauge = addGauge(),
            .volumeText = addText(),
            .repeatText = addText(),
            .stateText = addText(),
            .timerText = addText(),
            .muteBox = addAtEdge(new wxCheckBox(this, firstMuteBoxId + channel, {})),
            .panGauge = addGauge(),
            .panText = addText(),
            .formatText = addText(),
            .loopStartText = addText(),
            .positionText = addText()};
}

void SoundView::Update() {
    const ChannelSnapshots channels = player->channels.Get();
    for (int channel = 0; channel < channelCount; ++channel) {
        const auto shown = SoundViewRow::Describe(channels[channel], channel, showVolumeFraction);
        const Row& row = rows[channel];
        SetGauge(row.volumeGauge, shown.volumeGauge);
        SetText(row.volumeText, shown.volumeText);
        SetText(row.repeatText, shown.repeatText);
        SetText(row.stateText, shown.stateText);
        SetText(row.timerText, shown.timerText);
        SetGauge(row.panGauge, shown.panGauge);
        SetText(row.panText, shown.panText);
        SetText(row.formatText, shown.formatText);
        SetText(row.loopStartText, shown.loopStartText);
        SetText(row.positionText, shown.positionText);
    }
}

void SoundView::SetMuteBoxes() {
    // SetValue raises no wxEVT_CHECKBOX, so this does not come back through OnMuteCheck.
    for (int channel = 0; channel < channelCount; ++channel)
        rows[channel].muteBox->SetValue(bit(settings.mutes, channel));
}

void SoundView::OnVolumeModeToggle(wxCommandEvent&) {
    // The texts follow at the next tick of the timer.
    showVolumeFraction = !showVolumeFraction;
}

void SoundView::OnMuteCheck(wxCommandEvent& event) {
    // The box with id 5 belongs to channel 2 and gives the mask 1 << 2, or 4, so the other
    // channels keep their mutes.
    settings.ChangeMutes(1u << (event.GetId() - firstMuteBoxId), event.IsChecked(), *player);
}

void SoundView::OnUnmuteAll(wxCommandEvent&) {
    settings.ChangeMutes(~0u, false, *player);
    SetMuteBoxes();
}

// This can run twice, when the user closes the window and again in Dismiss. Stopping a stopped
// timer and hiding a hidden window change nothing.
void SoundView::Retire() {
    refreshTimer.Stop();
    Hide();
}

void SoundView::Dismiss() {
    Retire();
    // While the user drags the window, Windows runs a loop inside one of its messages, and the request comes from
    // there.
    if (messagesInProgress == 0)
        delete this;
    else
        Destroy();
}

WXLRESULT SoundView::MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) {
    // The old count is taken before the increment and put back even if the handler throws, so
    // nested messages count 0, 1, 2, 1, 0. Putting it back writes to this object after the handler
    // has returned. That is why Dismiss deletes at once only at a count of 0 and otherwise leaves
    // it to Destroy, which defers the deletion.
    wxON_BLOCK_EXIT_SET(messagesInProgress, messagesInProgress);
    ++messagesInProgress;
    return wxDialog::MSWWindowProc(message, wParam, lParam);
}

} // namespace kazo
