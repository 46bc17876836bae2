// wxWidgets in in_vindle. The Sound View needs a message loop whatever the host is doing, and wxWidgets cannot serve
// two threads: its window lists, its active loop and its pending events are process-wide and unguarded. So all of it,
// from start-up to shut-down and with the settings dialog, runs on one thread of its own, and other threads only post
// work.
//
// That thread waits for another only when Windows sends a message to the host's window on the settings dialog's behalf.
// The host's thread answers those whenever it waits here. It does not while it joins the decode thread, which is why
// the one wait that the decode thread makes, in CloseSoundView, has a limit.
#pragma once

#include "in_kazo_framework/platform/thread.h"
#include "in_kazo_framework/ui/kazo_app.h"
#include "in_vindle/kazo_config_ncsf.h"
#include "in_vindle/ui/mailbox.h"

namespace kazo {

class SoundView;

class KazoApp_NCSF final : public KazoApp {
public:
    // From any thread, at any time; without an application they do nothing.
    // The view opens in place of any other, soon after the call.
    static void ShowSoundView(KazoConfig_NCSF& settings, std::shared_ptr<SoundViewLink> player);
    static void CloseSoundView() noexcept;

    void ConfigDialog(WXHWND parent, KazoConfig& config) override;

private:
    bool StartToolkit(WXHINSTANCE library) override;
    void StopToolkit() override;

    // The rest is for the Sound View's thread alone.
    static KazoApp_NCSF& Get() { return *static_cast<KazoApp_NCSF*>(GetInstance()); }
    void SoundViewThreadMain(WXHINSTANCE library, bool& started, const Completion& ready);
    void LeaveAllLoops();
    void DestroySoundView();
    void RefreshSoundViewMutes();
    // A handler that fails must not take the host down, nor end the loop.
    bool OnExceptionInMainLoop() override { return true; }

    Thread soundViewThread;
    const Completion ended; // Of that thread.
    SoundView* soundView = nullptr;
};

} // namespace kazo
