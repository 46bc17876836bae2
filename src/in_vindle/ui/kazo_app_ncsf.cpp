#include "in_vindle/ui/kazo_app_ncsf.h"

#include "in_kazo_framework/host/library.h"
#include "in_kazo_framework/ui/host_window.h"
#include "in_vindle/ui/sound_view.h"

#include <utility>

#include <wx/evtloop.h>

namespace kazo {
namespace {

// Nothing depends on the view being gone, since it shares only its link with the player.
constexpr DWORD closePatienceMs = 5'000;

// These outlive the application, as a transcoder's player may.
Mailbox mailbox;
std::mutex requestMutex;
std::shared_ptr<SoundViewLink> requestedView; // Of the latest ShowSoundView, until CloseSoundView.

bool IsRequested(const std::shared_ptr<SoundViewLink>& player) {
    const std::lock_guard lock(requestMutex);
    return requestedView == player;
}

} // namespace

void KazoApp_NCSF::ShowSoundView(KazoConfig_NCSF& settings, std::shared_ptr<SoundViewLink> player) {
    const std::lock_guard lock(requestMutex);
    requestedView = player;
    mailbox.Post([&settings, player] {
        Get().DestroySoundView();
        if (IsRequested(player)) {
            Get().soundView = new SoundView(settings, player);
            Get().soundView->Show();
        }
    });
}

void KazoApp_NCSF::CloseSoundView() noexcept {
    Shielded([] {
        std::unique_lock lock(requestMutex);
        if (!std::exchange(requestedView, nullptr))
            return;
        const Completion closed = mailbox.Post([] { Get().DestroySoundView(); });
        lock.unlock();
        closed.Wait(closePatienceMs);
    });
}

void KazoApp_NCSF::ConfigDialog(WXHWND parent, KazoConfig& config) {
    const Completion closed = mailbox.Post([this, parent, &config] {
        HostWindow host(parent);
        if (RunConfigDialog(&host, config))
            RefreshSoundViewMutes();
    });
    closed.WaitModally();
}

bool KazoApp_NCSF::StartToolkit(WXHINSTANCE library) {
    // The thread is not stored before it is known to last: a start that fails deletes the application.
    bool started = false;
    const Completion ready;
    Thread thread(threadStackBytes, [this, library, &started, ready] { SoundViewThreadMain(library, started, ready); });
    ready.Wait();
    if (started)
        soundViewThread = std::move(thread);
    else
        thread.join();
    return started;
}

void KazoApp_NCSF::StopToolkit() {
    // The thread deletes the application.
    Thread thread = std::move(soundViewThread);
    const Completion finished = ended;
    mailbox.Post([this] { LeaveAllLoops(); });
    finished.Wait();
    thread.join();
}

void KazoApp_NCSF::SoundViewThreadMain(WXHINSTANCE library, bool& started, const Completion& ready) {
    const Completion finished = ended;
    const bool running = Shielded(false, [&] {
        mailbox.Open(library);
        return KazoApp::StartToolkit(library);
    });
    started = running;
    ready.Signal();

    if (running)
        Shielded([this] { MainLoop(); });
    mailbox.Close();
    if (running)
        Shielded([this] { KazoApp::StopToolkit(); });
    finished.Signal();
}

// The host may quit from a message that it gets while the settings dialog is open.
void KazoApp_NCSF::LeaveAllLoops() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
    }
    m_mainLoop->ScheduleExit();
}

void KazoApp_NCSF::DestroySoundView() {
    if (soundView)
        std::exchange(soundView, nullptr)->Dismiss();
}

void KazoApp_NCSF::RefreshSoundViewMutes() {
    if (soundView)
        soundView->SetMuteBoxes();
}

} // namespace kazo
