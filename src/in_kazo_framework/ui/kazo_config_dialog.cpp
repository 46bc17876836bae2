/*
 * Builds the settings dialog and moves values between the configuration, a set of plain members
 * and the controls. SetMembers turns settings into text and row numbers, the validators carry
 * those into the controls when the dialog opens and back when OK is accepted, and
 * CopyDialogToConfig parses them into settings again. Reset Defaults goes the first half of that
 * way with default values, so the configuration stays as it was until OK. Layout waits for
 * FinishLayout, because a subclass still appends rows after the base constructor.
 */
#include "in_kazo_framework/ui/kazo_config_dialog.h"

#include "common/bits.h"
#include "in_kazo_framework/text.h"
#include "in_kazo_framework/ui/regex_validator.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

namespace kazo {
namespace {

constexpr int border = 5;
// Room for a time such as "1:05:30.5".
constexpr int numberBoxWidth = 64;
constexpr int noteWidth = 300;
constexpr int resetDefaultsId = 1;

// Up to two colon parts of exactly two digits, 00 to 59, may follow the first number, which has no
// upper limit: 90, 1:30 and 1:05:30.5 pass, while 1:75, 1:5 and an empty box do not. The \d needs
// the wxRE_ADVANCED flag that the validators pass.
constexpr const char* timePattern = R"(^\d+(:[0-5]\d){0,2}([.,]\d+)?$)";
// Read by the framework, not by the C library, whose locale is the host's: a point or a comma, whatever the language.
constexpr const char* decimalPattern = R"(^\d+([.,]\d+)?$)";

wxString ToWx(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}

wxArrayString ToWx(std::span<const std::string_view> texts) {
    wxArrayString entries;
    for (const std::string_view text : texts)
        entries.Add(ToWx(text));
    return entries;
}

// ParseNumber is given a point even where the pattern let a comma through, so 0,5 is parsed as
// 0.5.
std::string DecimalPointText(wxString text) {
    text.Replace(",", ".");
    return text.utf8_string();
}

wxTextCtrl* NewTextBox(wxWindow* parent, int width, const wxValidator& validator) {
    return new wxTextCtrl(parent, wxID_ANY, {}, wxDefaultPosition, {width, wxDefaultCoord}, 0, validator);
}

wxStaticText* NewNote(wxWindow* parent, const wxString& text) {
    auto* note = new wxStaticText(parent, wxID_ANY, text);
    note->Wrap(noteWidth);
    return note;
}

// Fit sizes the window to what the sizer holds now, so rows added afterwards would not be counted.
void Attach(wxSizer* sizer, wxWindow* window) {
    window->SetSizer(sizer);
    window->Layout();
    sizer->Fit(window);
}

} // namespace

void KazoConfigDialog::Page::AddCheckBox(const wxString& label, bool* value) {
    auto* box = new wxCheckBox(panel, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0, wxGenericValidator(value));
    sizer->Add(box, {row++, 0}, {1, 2}, wxALL, border);
}

void KazoConfigDialog::Page::AddTextBox(const wxString& label, const wxValidator& validator) {
    AddLabel(label);
    AddControl(NewTextBox(panel, numberBoxWidth, validator));
}

void KazoConfigDialog::Page::AddChoice(const wxString& label, const wxArrayString& entries, int* selection) {
    AddLabel(label);
    AddControl(
        new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries, 0, wxGenericValidator(selection)));
}

void KazoConfigDialog::Page::AddList(const wxString& label, const wxArrayString& entries, wxArrayInt* selections) {
    AddLabel(label);
    AddControl(new wxListBox(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries, wxLB_MULTIPLE,
                             wxGenericValidator(selections)));
}

// Leaves the row number alone; AddControl advances it, so a label has to be added before its
// control to share the row.
void KazoConfigDialog::Page::AddLabel(const wxString& label) {
    sizer->Add(new wxStaticText(panel, wxID_ANY, label), {row, 0}, {1, 1}, wxALL | wxALIGN_CENTER_VERTICAL, border);
}

void KazoConfigDialog::Page::AddControl(wxWindow* control) {
    sizer->Add(control, {row++, 1}, {1, 1}, wxALL, border);
}

// The title reads from config rather than settings, since the base class is constructed before
// that member.
KazoConfigDialog::KazoConfigDialog(KazoConfig& config, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, ToWx(config.format.NameWithVersion())), settings(config),
      dialogSizer(new wxGridBagSizer) {
    auto* notebook = new wxNotebook(this, wxID_ANY);
    AddGeneralPage(notebook);
    AddOutputPage(notebook);
    AddTitleFormatPage(notebook);
    dialogSizer->Add(notebook, {0, 0}, {1, 2}, wxALL | wxEXPAND, border);

    dialogSizer->Add(new wxButton(this, resetDefaultsId, "Reset Defaults"), {1, 1}, {1, 1}, wxALL | wxALIGN_RIGHT,
                     border);
    Bind(wxEVT_BUTTON, &KazoConfigDialog::OnResetDefaults, this, resetDefaultsId);

    dialogSizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), {2, 0}, {1, 2}, wxEXPAND | wxLEFT | wxRIGHT, border);
}

void KazoConfigDialog::AddGeneralPage(wxNotebook* notebook) {
    general.panel = new wxPanel(notebook);
    general.sizer = new wxGridBagSizer;
    general.AddCheckBox("Play Infinitely", &playInfinitely);
    const auto addTime = [this](const wxString& label, wxString* value) {
        general.AddTextBox(label, RegExValidator(timePattern, value, wxRE_ADVANCED));
    };
    addTime("Default play length (m:s)", &defaultPlayLength);
    addTime("Default fadeout length (m:s)", &defaultFadeoutLength);
    addTime("Skip silence on start (s)", &skipSilenceOnStart);
    addTime("Detect silence (s)", &detectSilence);
    notebook->AddPage(general.panel, "General");
}

void KazoConfigDialog::AddOutputPage(wxNotebook* notebook) {
    // The row number is cast straight to VolumeType, and below to PeakType, so the entries have to
    // stay in the order of those enumerations.
    constexpr std::string_view volumeTypes[] = {"Disabled", "Use Volume Tag", "Track", "Album"};
    constexpr std::string_view peakTypes[] = {"Disabled", "Track", "Album"};
    wxArrayString rates;
    for (const u32 rate : settings.format.supportedSampleRates)
        rates.Add(std::to_string(rate));

    output.panel = new wxPanel(notebook);
    output.sizer = new wxGridBagSizer;
    output.AddTextBox("Volume", RegExValidator(decimalPattern, &volume, wxRE_ADVANCED));
    output.AddChoice("ReplayGain", ToWx(volumeTypes), &volumeType);
    output.AddChoice("Clip Protect", ToWx(peakTypes), &peakType);
    output.AddChoice("Sample Rate", rates, &sampleRateIndex);
    notebook->AddPage(output.panel, "Output");
}

void KazoConfigDialog::AddTitleFormatPage(wxNotebook* notebook) {
    auto* panel = new wxPanel(notebook);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const auto add = [&](wxWindow* item) { sizer->Add(item, 0, wxALL | wxEXPAND, border); };
    add(NewNote(panel, "NOTE: This is only used if Advanced Title Formatting is disabled in Winamp."));
    // As wide as the notes, so that the default format shows whole.
    add(NewTextBox(panel, noteWidth, wxGenericValidator(&titleFormat)));
    add(NewNote(panel, "Names between percent symbols (e.g. %game%, %title%) will be replaced with the respective "
                       "value from the file's tags. Using square brackets around any items will cause them to only be "
                       "displayed if there was a replacement done (e.g. [%disc%.] will display 01. if disc was in the "
                       "tags as 01, but will display nothing if disc was not in the tags). Square bracket blocks can "
                       "be nested."));
    // Laid out at once, unlike the other two pages, whose sizers are open to a subclass.
    Attach(sizer, panel);
    notebook->AddPage(panel, "Title Format");
}

void KazoConfigDialog::AddVoiceControls() {
    const FormatInfo& format = settings.format;
    wxArrayString voices;
    // Voices are numbered from 1 for the user, but the list counts its rows from 0, so voice 1 is
    // row 0 and mute bit 0.
    for (unsigned voice = 1; voice <= format.voiceCount; ++voice)
        voices.Add(ToWx(format.voiceName) << ' ' << voice);

    output.AddChoice("Interpolation", ToWx(format.interpolationNames), &interpolation);
    output.AddList("Mute", voices, &selectedMutes);
}

void KazoConfigDialog::FinishLayout() {
    // Pages first: the dialog's own fit depends on the sizes that they settle on.
    Attach(general.sizer, general.panel);
    Attach(output.sizer, output.panel);
    Attach(dialogSizer, this);
}

void KazoConfigDialog::SetMembers(const PlaybackSettings& playback, u32 sampleRate, const std::string& format,
                                  u32 interpolationMode, u32 muteBits) {
    playInfinitely = playback.playInfinitely;
    defaultPlayLength = MsToTimeString(playback.defaultLength);
    defaultFadeoutLength = MsToTimeString(playback.defaultFade);
    // Both silence times go through the same millisecond conversions as the lengths, here and on
    // the way back, whatever their names suggest.
    skipSilenceOnStart = MsToTimeString(playback.skipSilenceOnStartSec);
    detectSilence = MsToTimeString(playback.detectSilenceSec);
    volume = TrimTrailingZeros(FormatFixed(playback.volume));
    volumeType = static_cast<int>(playback.volumeType);
    peakType = static_cast<int>(playback.peakType);
    titleFormat = ToWx(format);

    // The INI file may hold a rate or a mode that has no row, and a choice must have one selected.
    const FormatInfo& info = settings.format;
    const auto rate = std::ranges::find(info.supportedSampleRates, sampleRate);
    // A rate that is not listed falls back to row 0; with OK, the rate of that row then replaces
    // it in the settings.
    sampleRateIndex = rate == info.supportedSampleRates.end() ? 0 : rate - info.supportedSampleRates.begin();
    interpolation = interpolationMode < info.interpolationNames.size() ? interpolationMode : info.defaultInterpolation;

    // Cleared because a reset fills the members a second time. Bits 0x05 select rows 0 and 2,
    // shown as voices 1 and 3; bits from voiceCount up have no row and are gone after OK.
    selectedMutes.clear();
    for (unsigned voice = 0; voice < info.voiceCount; ++voice) {
        if (bit(muteBits, voice))
            selectedMutes.push_back(voice);
    }
}

void KazoConfigDialog::CopyConfigToDialog() {
    SetMembers(settings.playback.Get(), settings.sampleRate, settings.titleFormat.Get(), settings.interpolation,
               settings.mutes);
    FormatSettingsToDialog();
}

void KazoConfigDialog::ResetConfigDefaults() {
    SetMembers({}, settings.format.defaultSampleRate, std::string(KazoConfig::defaultTitleFormat),
               settings.format.defaultInterpolation, 0);
    ResetFormatDialog();
}

void KazoConfigDialog::CopyDialogToConfig() {
    // The times have passed their pattern by now, because OK is refused while a validator objects.
    // A volume that does not parse all the same becomes the default one.
    settings.playback.Set({
        .playInfinitely = playInfinitely,
        .skipSilenceOnStartSec = TimeStringToMs(skipSilenceOnStart.utf8_string()),
        .detectSilenceSec = TimeStringToMs(detectSilence.utf8_string()),
        .defaultLength = TimeStringToMs(defaultPlayLength.utf8_string()),
        .defaultFade = TimeStringToMs(defaultFadeoutLength.utf8_string()),
        .volume = ParseNumber<double>(DecimalPointText(volume)).value_or(PlaybackSettings{}.volume),
        .volumeType = static_cast<VolumeType>(volumeType),
        .peakType = static_cast<PeakType>(peakType),
    });
    // In range, because SetMembers and the choice both yield a row of the list; a format must
    // therefore support at least one rate.
    settings.sampleRate = settings.format.supportedSampleRates[sampleRateIndex];
    settings.titleFormat.Set(titleFormat.utf8_string());
    settings.interpolation = interpolation;

    u32 muteBits = 0;
    // The inverse of the loop in SetMembers: rows 0 and 2 give 1 | 4 = 5. A voice has to be below
    // 32 to have a bit.
    for (const int voice : selectedMutes)
        muteBits |= 1u << voice;
    settings.mutes = muteBits;

    FormatDialogToSettings();
}

void KazoConfigDialog::OnResetDefaults(wxCommandEvent&) {
    ResetConfigDefaults();
    // Without this the controls would keep the old values, and OK would copy them back over the
    // defaults.
    TransferDataToWindow();
}

} // namespace kazo
