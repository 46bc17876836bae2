// The settings dialog. Validators bind every control to a member; the members are filled from the settings before the
// dialog shows, and copied back only on OK. A format's subclass adds its rows in its constructor.
#pragma once

#include "in_kazo_framework/kazo_config.h"

#include <wx/dialog.h>

class wxGridBagSizer;
class wxNotebook;
class wxPanel;

namespace kazo {

class KazoConfigDialog : public wxDialog {
public:
    // Once, when all rows are there.
    void FinishLayout();

    void CopyConfigToDialog();
    void CopyDialogToConfig();

protected:
    // A notebook page with labels on the left and controls on the right. Rows are added from the top down.
    struct Page {
        void AddCheckBox(const wxString& label, bool* value);
        void AddTextBox(const wxString& label, const wxValidator& validator);
        void AddChoice(const wxString& label, const wxArrayString& entries, int* selection);
        void AddList(const wxString& label, const wxArrayString& entries, wxArrayInt* selections);

        wxPanel* panel = nullptr;
        wxGridBagSizer* sizer = nullptr;

    private:
        void AddLabel(const wxString& label);
        void AddControl(wxWindow* control);

        int row = 0;
    };

    KazoConfigDialog(KazoConfig& config, wxWindow* parent);

    // The "Interpolation" and "Mute" rows, with which every format ends its "Output" page.
    void AddVoiceControls();

    // For the members that only this format has.
    virtual void FormatSettingsToDialog() {}
    virtual void ResetFormatDialog() {}
    virtual void FormatDialogToSettings() {}

    Page general;
    Page output;

private:
    void AddGeneralPage(wxNotebook* notebook);
    void AddOutputPage(wxNotebook* notebook);
    void AddTitleFormatPage(wxNotebook* notebook);
    void SetMembers(const PlaybackSettings& playback, u32 sampleRate, const std::string& format, u32 interpolationMode,
                    u32 muteBits);
    void ResetConfigDefaults();
    void OnResetDefaults(wxCommandEvent&);

    KazoConfig& settings;
    wxGridBagSizer* dialogSizer;

    bool playInfinitely = false;
    wxString defaultPlayLength;
    wxString defaultFadeoutLength;
    wxString skipSilenceOnStart;
    wxString detectSilence;
    wxString volume;
    int volumeType = 0;
    int peakType = 0;
    int sampleRateIndex = 0;
    wxString titleFormat;
    int interpolation = 0;
    wxArrayInt selectedMutes;
};

} // namespace kazo
