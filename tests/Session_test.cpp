// The session without a window: start-up from the settings file, the keys, the voice controls,
// saving and the setup, with the texts it gives back for the window to show.
#include "midi/OpenFailure.h"
#include "play/KeyTable.h"
#include "record/TransportMode.h"
#include "support/MessageRecorder.h"
#include "support/SessionRig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The texts say, in order, that the MIDI device cannot be used, that it is in use already or
// unusable for another reason, and that saving the file failed. They are compared whole, so a
// changed wording fails here.
const std::string kNoDeviceText = "MIDI音源を使用できません。";
const std::string kOpenFailedText = "MIDI音源がすでに使用されているか、その他の理由で使用できません。";
const std::string kSaveFailedText = "ファイルの保存に失敗しました。";

// What start-up sends on channel 1: Reset All Controllers, bank 0/0, program 1, pan 64, chorus 0,
// reverb 40, volume 100 and a centred bend. The tests compare the order too.
constexpr std::uint32_t kStartVoice[] = {0x000079B0u, 0x000000B0u, 0x000020B0u, 0x000000C0u,
                                         0x00400AB0u, 0x00005DB0u, 0x00285BB0u, 0x006407B0u,
                                         0x004000E0u};

// Velocity 0 gives the message a released key sends, so one helper serves both press and release.
std::uint32_t Note(int note, int velocity, int channel0 = 0)
{
    return static_cast<std::uint32_t>(0x90 + channel0 + 256 * note + 65536 * velocity);
}

KeyMessage Down(int code)
{
    return {KeyMessage::kKeyDown, code, 1u};
}
KeyMessage Up(int code)
{
    return {KeyMessage::kKeyUp, code, 1u | KeyMessage::kRepeatBit | (1u << 31)};
}

// Message boxes are recorded: the session must never show one itself.
class SessionTest : public ::testing::Test {
protected:
    // Runs after each test of the fixture, so a message box shown anywhere in it fails that test.
    void TearDown() override { EXPECT_THAT(m_shown.Texts(), IsEmpty()); }

    // Comes before the rig so that it is in place while the session is built and outlives it on
    // the way down.
    CMessageRecorder m_shown;
    CSessionRig m_rig;
    CSession& m_session = *m_rig.session;
};

} // namespace

TEST_F(SessionTest, StartsFromTheSettingsFileOnTheStoredDeviceWithTheStartVoice)
{
    // Has to be written before Start, which reads it.
    WriteFile(m_rig.dir.File("Plinkor.ini"),
              "[General]\nDispColor=2022580\nDevice=2\nPath=/home/user/midi\n"
              "[Record]\nTemp=200\nBeat=3\n");
    m_rig.Start();
    EXPECT_THAT(m_rig.results, IsEmpty());
    EXPECT_FALSE(m_session.EndRequested());
    EXPECT_EQ(m_rig.Backend().OpenDevice(), 1) << "position 2, the second device";

    std::vector<std::uint32_t> expected;
    // Start-up first silences the sixteen channels in order, then sends the start voice.
    for (int channel0 = 0; channel0 < 16; ++channel0) expected.push_back(0x78B0u + channel0);
    expected.insert(expected.end(), std::begin(kStartVoice), std::end(kStartVoice));
    EXPECT_THAT(m_rig.TakeMessages(), ElementsAreArray(expected));

    EXPECT_EQ(m_session.SettingsPath(), m_rig.dir.File("Plinkor.ini"));
    EXPECT_EQ(m_session.LcdColor(), 2022580u);
    EXPECT_EQ(m_session.SavePath(), "/home/user/midi");
    EXPECT_EQ(m_session.RecordSetup().tempo, 200);
    EXPECT_EQ(m_session.RecordSetup().beatsPerBar, 3);
    EXPECT_EQ(m_session.Octave(), 2);
    EXPECT_EQ(m_session.BankMsbText(), "0");
    EXPECT_EQ(m_session.Voice().pitchBend, 8192);
    EXPECT_TRUE(m_session.CanRecord());
    // Nothing has been recorded yet, so there is no take to play or save.
    EXPECT_FALSE(m_session.CanPlay());
    EXPECT_FALSE(m_session.CanSave());
}

TEST(SessionStartUp, FailuresGiveTheirTextsAndCausesAndAskForTheEnd)
{
    struct Case {
        const char* name;
        std::vector<std::string> devices;
        const char* ini;
        int failingResult; // device 0 fails with it; 0: none fails
        std::vector<std::string> texts;
        std::string cause;
        bool end;
    };
    // With one device, stored position 7 points at nothing; the session starts without a text and
    // goes on. The other three cases each give one text and ask for the end, and only the
    // SoundFont failure adds a cause.
    const Case cases[] = {
        {"a stored device that is gone gives way to the mapper", {"Synth A"},
         "[General]\nDevice=7\n", 0, {}, "", false},
        {"no device at all", {}, "", 0, {kNoDeviceText}, "", true},
        {"a device held elsewhere", {"Synth A"}, "[General]\nDevice=1\n", kOpenFailed,
         {kOpenFailedText}, "", true},
        {"the synth without its SoundFont", {"Synth A"}, "[General]\nDevice=1\n",
         kOpenFailedSoundFont, {kOpenFailedText}, OpenFailureCause(kOpenFailedSoundFont), true},
    };
    for (const Case& c : cases) {
        CMessageRecorder shown;
        CSessionRig rig(c.devices);
        // An empty text means no file at all, not an empty one.
        if (*c.ini) WriteFile(rig.dir.File("Plinkor.ini"), c.ini);
        // Set up before Start, because the device is opened there.
        if (c.failingResult != 0) {
            rig.Backend().m_failingIds = {0};
            rig.Backend().m_failingResult = c.failingResult;
        }
        rig.Start();
        std::vector<std::string> texts;
        for (const SessionResult& r : rig.results) texts.push_back(r.text);
        EXPECT_EQ(texts, c.texts) << c.name;
        // A start without results has nothing to compare, and back() on an empty list is
        // undefined.
        if (!rig.results.empty()) {
            EXPECT_EQ(rig.results.back().cause, c.cause) << c.name;
        }
        EXPECT_EQ(rig.session->EndRequested(), c.end) << c.name;
        EXPECT_THAT(shown.Texts(), IsEmpty()) << c.name;
    }
}

TEST_F(SessionTest, KeysPlayAtTheVelocitySettingAndTheOctaveKeysAreReported)
{
    m_rig.Start();
    m_rig.TakeMessages();
    // The setting is read when a key goes down: the voice takes 64 at the press below.
    m_rig.velocity = 64;
    EXPECT_TRUE(m_session.Key(Down('Z')));
    EXPECT_EQ(m_session.Voice().velocity, 64);
    EXPECT_EQ(m_session.HeldKeys().keys[0], 1) << "C shows as held";
    const int repaints = m_rig.Changes(SessionChange::kHeldKeys);
    EXPECT_GT(repaints, 0);

    // The octave number runs against the pitch: Z plays 48 at octave 2 and 24 at octave 4, twelve
    // notes lower for each step up. This key lowers the number, and so raises the pitch.
    EXPECT_TRUE(m_session.Key(Down(kVkAdd)));
    EXPECT_EQ(m_session.Octave(), 1);
    EXPECT_EQ(m_rig.Changes(SessionChange::kOctave), 1);
    // The release ends the note the key started, whatever the octave is by then.
    EXPECT_TRUE(m_session.Key(Up('Z')));
    EXPECT_GT(m_rig.Changes(SessionChange::kHeldKeys), repaints);
    EXPECT_FALSE(m_session.Key(Down('B' + 100))) << "a key of no note passes on";
    // The middle message is the All Sound Off of the octave change. The last still names note 48,
    // the one that was started, and not the note Z would play at octave 1.
    EXPECT_THAT(m_rig.TakeMessages(), ElementsAre(Note(48, 64), 0x000078B0u, Note(48, 0)));

    // The octave buttons: All Sound Off on the voice's channel.
    m_session.ChooseOctave(4);
    EXPECT_EQ(m_session.Octave(), 4);
    EXPECT_THAT(m_rig.TakeMessages(), ElementsAre(0x000078B0u));
    m_session.Key(Down('Z'));
    EXPECT_THAT(m_rig.TakeMessages(), ElementsAre(Note(24, 64)));
    // Z was not released by hand, so this has to end note 24 itself.
    m_session.ReleaseAll();
    EXPECT_THAT(m_rig.TakeMessages(), ElementsAre(Note(24, 0)));
}

TEST_F(SessionTest, FunctionKeysRunTheTransportOnlyWhileTheirCommandsCanBeUsed)
{
    m_rig.Start();
    // Returns true although nothing plays: the key is taken even while its command is disabled.
    EXPECT_TRUE(m_session.Key(Down(kVkF5)));
    EXPECT_EQ(m_session.Mode(), kTransportIdle) << "no take to play";
    EXPECT_TRUE(m_session.Key(Down(kVkF6)));
    EXPECT_EQ(m_session.Mode(), kTransportRecording);
    EXPECT_FALSE(m_session.CanRecord());
    EXPECT_GT(m_rig.Changes(SessionChange::kTransportButtons), 0);
    // The downbeat comes at 2.5 s, so Z goes down 0.5 s into the take.
    m_rig.RunFor(3.0); // the count-in and a beat of the take
    m_session.Key(Down('Z'));
    m_rig.RunFor(0.5);
    m_session.Key(Up('Z'));
    EXPECT_TRUE(m_session.Key(Down(kVkF7)));
    EXPECT_EQ(m_session.Mode(), kTransportIdle);
    EXPECT_TRUE(m_session.CanPlay());
    EXPECT_TRUE(m_session.CanSave());
    EXPECT_TRUE(m_session.Key(Down(kVkF5)));
    EXPECT_EQ(m_session.Mode(), kTransportPlaying);
}

TEST_F(SessionTest, VoiceChangesGoOutAtOnceOnTheVoicesChannel)
{
    m_rig.Start();
    m_rig.TakeMessages();
    // The old channel is silenced first, or a note held there would go on sounding. The new one
    // then gets bank, program, volume, pan and bend.
    m_session.ChooseChannel(3);
    EXPECT_THAT(m_rig.TakeMessages(),
                ElementsAre(0x000078B0u, 0x000000B2u, 0x000020B2u, 0x000000C2u, 0x006407B2u,
                            0x00400AB2u, 0x004000E2u));
    m_session.ChooseProgram(41);
    EXPECT_THAT(m_rig.TakeMessages(),
                ElementsAre(0x000078B2u, 0x000000B2u, 0x000020B2u, 0x000028C2u));
    // The box keeps its text as typed, while the value takes the leading digits: "5x" is 5 and an
    // empty box is 0. Each edit sends both bank halves and then the program, as a bank select
    // takes effect with the next program change.
    m_session.SetBankMsbText("5x");
    m_session.SetBankLsbText("");
    EXPECT_EQ(m_session.BankMsbText(), "5x");
    EXPECT_EQ(m_session.Voice().bankMsb, 5);
    EXPECT_EQ(m_session.Voice().bankLsb, 0);
    EXPECT_THAT(m_rig.TakeMessages(), ElementsAre(0x000500B2u, 0x000020B2u, 0x000028C2u,
                                                  0x000500B2u, 0x000020B2u, 0x000028C2u));

    const int displays = m_rig.Changes(SessionChange::kDisplay);
    m_session.SetVolume(90);
    m_session.SetPitchBend(100);
    m_session.SetPan(1);
    m_session.SetChorus(20);
    m_session.SetReverb(127);
    m_session.SetKeyShift(-12);
    m_session.ResetPitch();
    EXPECT_THAT(m_rig.TakeMessages(),
                ElementsAre(0x005A07B2u, 0x000064E2u, 0x00010AB2u, 0x00145DB2u, 0x007F5BB2u,
                            0x000078B2u, 0x004000E2u));
    // Seven setters ran but six display changes are counted, so one of them changes the voice
    // without asking for a new display.
    EXPECT_EQ(m_rig.Changes(SessionChange::kDisplay), displays + 6);
    EXPECT_EQ(m_session.Voice().keyShift, -12);
    EXPECT_EQ(m_session.Voice().pitchBend, 8192);
}

TEST_F(SessionTest, TheBankBoxesAreIgnoredUntilTheStartVoiceHasGoneOut)
{
    // Start has not been called. Text set this early must change neither the value nor the port.
    m_session.SetBankMsbText("9");
    EXPECT_EQ(m_session.Voice().bankMsb, 0);
    EXPECT_THAT(m_rig.TakeMessages(), IsEmpty());
}

TEST_F(SessionTest, AChosenDeviceGetsTheVoiceAndIsStoredOnlyWhenItOpens)
{
    m_rig.Start();
    m_session.ChooseChannel(2);
    m_rig.TakeMessages();
    const std::string ini = m_rig.dir.File("Plinkor.ini");

    // Positions count from 1 for real devices, so position 1 opens device 0 and position 2 device
    // 1. The new device gets the voice in force, here on channel 2.
    EXPECT_TRUE(m_session.ChooseDevice(1).Ok());
    EXPECT_EQ(m_rig.Backend().OpenDevice(), 0);
    EXPECT_THAT(m_rig.TakeMessages(),
                ElementsAre(0x000000B1u, 0x000020B1u, 0x000000C1u, 0x006407B1u, 0x00400AB1u,
                            0x004000E1u));
    EXPECT_EQ(ReadFile(ini), "[General]\nDevice=1\n");

    // Device 1 is position 2, so the first choice has opened and the next one fails.
    m_rig.Backend().m_failingIds = {1};
    m_rig.Backend().m_failingResult = kOpenFailedNoAudioOutput;
    const SessionResult failed = m_session.ChooseDevice(2);
    EXPECT_EQ(failed.text, kOpenFailedText);
    EXPECT_EQ(failed.cause, OpenFailureCause(kOpenFailedNoAudioOutput));
    EXPECT_THAT(failed.cause, HasSubstr("PipeWire"));
    EXPECT_THAT(m_rig.TakeMessages(), IsEmpty());
    EXPECT_EQ(ReadFile(ini), "[General]\nDevice=1\n") << "a device that did not open is not kept";
    // The failed choice stays the current index in the session although the file still holds 1.
    EXPECT_EQ(m_session.DeviceIndex(), 2);
}

TEST_F(SessionTest, SavingGivesTheFailureTextAndLeavesWhatWasThere)
{
    m_rig.Start();
    m_session.Record();
    // Ends exactly on the downbeat, so the note falls on the first tick of the take.
    m_rig.RunFor(2.5);
    m_session.Key(Down('Z'));
    m_session.Stop();
    ASSERT_TRUE(m_session.CanSave());

    const std::filesystem::path good = m_rig.dir.Path() / "take.mid";
    EXPECT_TRUE(m_session.Save(good).Ok());
    // MThd opens the header chunk of a Standard MIDI File.
    EXPECT_EQ(ReadFile(good.string()).substr(0, 4), "MThd");

    // A regular file stands where the folder should be, so the save cannot create anything beneath
    // it.
    WriteFile(m_rig.dir.File("plain"), "keep");
    const SessionResult failed = m_session.Save(m_rig.dir.Path() / "plain" / "take.mid");
    EXPECT_EQ(failed.text, kSaveFailedText);
    EXPECT_EQ(failed.cause, "");
    EXPECT_EQ(ReadFile(m_rig.dir.File("plain")), "keep");
}

TEST_F(SessionTest, TheSetupStopsTheTransportAndKeepsWhatTheSheetLeft)
{
    m_rig.Start();
    m_session.Record();
    m_session.RecordSetup().tempo = 90; // as the recording page leaves it
    // Stops the running count-in, but the tempo set just above must survive into the settings
    // file.
    m_session.BeginSetup();
    EXPECT_EQ(m_session.Mode(), kTransportIdle);

    // A folder longer than the settings keep is cut, never inside a character.
    const std::string kept = "/" + std::string(253, 'a');
    m_session.LcdColor() = 0x1EDCB4; // as the general page applies it
    m_session.EndSetup(kept + "\u3042" + "bbb");
    EXPECT_EQ(m_session.LcdColor(), 0x1EDCB4u);
    EXPECT_EQ(m_session.SavePath(), kept);
    const std::string ini = ReadFile(m_rig.dir.File("Plinkor.ini"));
    EXPECT_THAT(ini, HasSubstr("DispColor=2022580\n"));
    EXPECT_THAT(ini, HasSubstr("Path=" + m_session.SavePath() + "\n"));
    EXPECT_THAT(ini, HasSubstr("Temp=90\n"));
}
