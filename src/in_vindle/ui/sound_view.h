// The Sound View: a live table of the 16 channels, each with a box that mutes it.
#pragma once

#include "in_vindle/kazo_config_ncsf.h"

#include <wx/dialog.h>
#include <wx/timer.h>

class wxCheckBox;
class wxGauge;
class wxGridBagSizer;
class wxStaticText;

namespace kazo {

class SoundView final : public wxDialog {
public:
    SoundView(KazoConfig_NCSF& config, std::shared_ptr<SoundViewLink> link);

    // Takes the window off the screen at once, and deletes it as soon as that is safe.
    void Dismiss();

    // Shows the player's latest snapshot.
    void Update() override;
    // Shows the settings' mutes.
    void SetMuteBoxes();

    // It stays in use beside the modal settings dialog.
    bool Enable(bool) override { return false; }

private:
    struct Row {
        wxGauge* volumeGauge;
        wxStaticText *volumeText, *repeatText, *stateText, *timerText;
        wxCheckBox* muteBox;
        wxGauge* panGauge;
        wxStaticText *panText, *formatText, *loopStartText, *positionText;
    };

    void AddButtons(wxGridBagSizer& grid);
    void AddHeaders(wxGridBagSizer& grid, int firstColumn);
    Row AddRow(wxGridBagSizer& grid, int channel, int line, int firstColumn);

    void OnVolumeModeToggle(wxCommandEvent&);
    void OnMuteCheck(wxCommandEvent& event);
    void OnUnmuteAll(wxCommandEvent&);
    void Retire();
    WXLRESULT MSWWindowProc(WXUINT message, WXWPARAM wParam, WXLPARAM lParam) override;

    KazoConfig_NCSF& settings;
    const std::shared_ptr<SoundViewLink> player;
    std::array<Row, ncsf::channelCount> rows{};
    bool showVolumeFraction = false;
    wxTimer refreshTimer{this};
    int messagesInProgress = 0;
};

} // namespace kazo
