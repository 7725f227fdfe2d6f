#pragma once
// The real window on the offscreen platform, on a fake bus, after its
// creation sequence.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <optional>

#include "app/idle_poller.h"
#include "app/picture_window.h"
#include "app/tform1.h"
#include "fakes.h"
#include "lang/eng_ver.h"

namespace rastel::testing {

class WindowTest : public ::testing::Test {
protected:
    void Create(bool czech = false) {
        language.CzechUI = czech;
        station = std::make_unique<Station>(bus, dialogs, settings);
        form = std::make_unique<TForm1>(*station, poller, language, std::nullopt);
    }
    void Start(bool czech = false) {
        Create(czech);
        ASSERT_TRUE(form->FormCreate());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        poller.Suspend();  // tests poll by hand unless they say otherwise
        bus.Clear();
    }
    // The picture window opened on a source of the test's, once it is shown.
    void OpenPictureOn(Station::PictureSourceMaker source) {
        station->SetPictureSource(std::move(source));
        form->OpenPicture();
        window = &form->Picture();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        form.reset();
        station.reset();
    }
    const TuningState& S() { return form->Tuner().State(); }

    FakeBus bus;
    RecordingDialogs dialogs;
    StationSettings settings;  // a test's own, before Start
    IdlePoller poller;
    EngVer language;
    std::unique_ptr<Station> station;
    std::unique_ptr<TForm1> form;
    PictureWindow* window = nullptr;  // once OpenPictureOn has shown it
};

}  // namespace rastel::testing
