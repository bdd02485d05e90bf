// The keyboard player without a window: key messages and picture presses in, note messages out
// through a recording back end, each one handed to the take's sink after it was sent.
#include "midi/MidiOut.h"
#include "midi/RecordingMidiBackend.h"
#include "play/KeyTable.h"
#include "play/KeyboardPlayer.h"
#include "play/KeyboardPlayerOwner.h"
#include "play/SentNoteSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// The code of a letter key is its capital letter, so Z is 90.
constexpr int kZ = 'Z';
constexpr int kS = 'S';
constexpr int kQ = 'Q';
constexpr int kV = 'V';
constexpr int kA = 'A'; // a gap key
// Controller 120 on channel 0. Adding a channel from 0 to 15 gives the message for that channel.
constexpr std::uint32_t kAllSoundOff = 0x000078B0u;

std::uint32_t Note(int note, int velocity, int channel0 = 0)
{
    return static_cast<std::uint32_t>(0x90 + channel0 + 256 * note + 65536 * velocity);
}

// Only the repeat bit tells a held key's repeated press from its first one.
KeyMessage Down(int code, bool repeat = false)
{
    return {KeyMessage::kKeyDown, code, repeat ? 1u | KeyMessage::kRepeatBit : 1u};
}
// A release carries the repeat bit too, because the key was down before it. The player may
// therefore read the bit as a repeat on presses only, or no release would ever end a note.
KeyMessage Up(int code)
{
    return {KeyMessage::kKeyUp, code, 1u | KeyMessage::kRepeatBit | (1u << 31)};
}
// Presses on the picture use the same codes as the keys but have their own key data, and the tests
// hand them to PictureKey, not to Key.
KeyMessage PictureDown(int code)
{
    return {KeyMessage::kKeyDown, code, KeyMessage::kPictureKeyData};
}
KeyMessage PictureUp(int code)
{
    return {KeyMessage::kKeyUp, code, KeyMessage::kPictureKeyData};
}

// The fixture is both the sink for sent notes and the owner of the player, so it is passed twice
// to the player's constructor. Velocity, octave, voice and key table are plain members, which a
// test can change between two keys.
class KeyboardPlayerTest : public ::testing::Test,
                           protected CSentNoteSink,
                           protected CKeyboardPlayerOwner {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_port.Open(0), 1); // the mapper
        // Drops what opening the port may have sent, so that the first Sent holds the test's own
        // messages only.
        m_backend.Clear();
    }

    // The messages sent since the last call; each must also have reached the sink, in order.
    std::vector<std::uint32_t> Sent()
    {
        std::vector<std::uint32_t> sent = m_backend.Messages();
        // Picks the note messages by the upper half of the status byte. All Sound Off has 0xB0
        // there and is left out, as it must not reach the take. A bare call to Sent makes this
        // check too and empties both lists for the next step.
        std::vector<std::uint32_t> notes;
        for (std::uint32_t message : sent)
            if ((message & 0xF0u) == 0x90u) notes.push_back(message);
        EXPECT_EQ(m_recorded, notes) << "every note sent, and only those, goes to the take";
        m_backend.Clear();
        m_recorded.clear();
        return sent;
    }

    void NoteSent(std::uint8_t status, std::uint8_t note, std::uint8_t velocity) override
    {
        // The message is on its way before the take hears of it.
        EXPECT_FALSE(m_backend.Messages().empty());
        // Packed like the messages of the back end, so that Sent can compare the two lists
        // directly.
        m_recorded.push_back(static_cast<std::uint32_t>(status | note << 8 | velocity << 16));
    }
    int VelocitySetting() const override { return m_velocity; }
    void HeldKeysChanged() override { ++m_repaints; }

    CRecordingMidiBackend m_backend;
    CMidiOut m_port{m_backend};
    VoiceSettings m_voice;
    // An index, not a number of octaves: 0 is "+2", 2 the middle and 4 "-2", and a note moves by
    // (2 - m_octave) * 12. The player works on this variable itself, so the keypad tests can read
    // the result here.
    int m_octave = 2;
    KeyStateTable m_keys;
    int m_velocity = 100;
    int m_repaints = 0;
    std::vector<std::uint32_t> m_recorded;
    // Declared last because it is built from the members above, which must exist before it and
    // outlive it.
    CKeyboardPlayer m_player{m_port, m_voice, m_octave, m_keys, *this, *this};
};

} // namespace

TEST_F(KeyboardPlayerTest, APressPlaysItsNoteSetsItsSlotAndItsReleaseEndsIt)
{
    EXPECT_EQ(m_player.Key(Down(kZ)), KeyOutcome::kSwallowed);
    EXPECT_THAT(Sent(), ElementsAre(Note(48, 100)));
    EXPECT_EQ(m_keys.keys[0], 1);
    EXPECT_EQ(m_voice.velocity, 100);
    EXPECT_EQ(m_player.Key(Up(kZ)), KeyOutcome::kSwallowed);
    EXPECT_THAT(Sent(), ElementsAre(Note(48, 0)));
    EXPECT_EQ(m_keys.keys[0], 0);
    EXPECT_EQ(m_voice.velocity, 0);
    // One repaint is for the press and one for the release.
    EXPECT_EQ(m_repaints, 2);
}

TEST_F(KeyboardPlayerTest, RepeatedPressesDoNothingForEveryKey)
{
    m_player.Key(Down(kZ));
    Sent();
    // The repeat is tested before the code is looked up. Without the repeat bit, F7 would give the
    // stop command and the keypad plus would move the octave, and here both are just swallowed.
    for (int code :
         std::initializer_list<int>{kZ, kVkAdd, kVkF7, 'B' + 100 /* no key of the table */})
        EXPECT_EQ(m_player.Key(Down(code, true)), KeyOutcome::kSwallowed) << code;
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_EQ(m_octave, 2);
}

TEST_F(KeyboardPlayerTest, OctaveAndShiftCountAtThePressAndTheReleaseEndsThatNote)
{
    struct Case {
        const char* what;
        int octave;
        int shift;
        int note;
    } const cases[] = {
        {"+2, +12: highest", 0, 12, 48 + 24 + 12},
        {" 0, 0", 2, 0, 48},
        {"-2, -12: lowest", 4, -12, 48 - 24 - 12},
    };
    // In the first case the press plays 48 + 24 + 12 = 84. At the release the settings would give
    // 48 + 5 = 53, so an 84 with velocity 0 shows that the note was remembered from the press.
    for (const Case& c : cases) {
        m_octave = c.octave;
        m_voice.keyShift = static_cast<std::int8_t>(c.shift);
        m_player.Key(Down(kZ));
        // Changed while the key is down: the release still ends the note of the press.
        m_octave = 2;
        m_voice.keyShift = 5;
        m_player.Key(Up(kZ));
        EXPECT_THAT(Sent(), ElementsAre(Note(c.note, 100), Note(c.note, 0))) << c.what;
    }
}

TEST_F(KeyboardPlayerTest, TheKeypadMovesTheOctaveOneStepToEitherEndAndNoFurther)
{
    m_player.Key(Down(kZ));
    Sent();
    for (int expected : {1, 0}) {
        // The outcome tells the window whether the shown octave has to change: kOctaveShown after
        // a step, and plain kSwallowed at either end, where nothing is sent.
        EXPECT_EQ(m_player.Key(Down(kVkAdd)), KeyOutcome::kOctaveShown);
        EXPECT_EQ(m_octave, expected);
        EXPECT_THAT(Sent(), ElementsAre(kAllSoundOff));
    }
    EXPECT_EQ(m_player.Key(Down(kVkAdd)), KeyOutcome::kSwallowed) << "at +2 already";
    EXPECT_THAT(Sent(), IsEmpty());
    m_octave = 4;
    EXPECT_EQ(m_player.Key(Down(kVkSubtract)), KeyOutcome::kSwallowed) << "at -2 already";
    EXPECT_THAT(Sent(), IsEmpty());
    // The held key's slot stays set across the changes; its release ends note 48.
    EXPECT_EQ(m_keys.keys[0], 1);
    m_player.Key(Up(kZ));
    EXPECT_THAT(Sent(), ElementsAre(Note(48, 0)));
}

TEST_F(KeyboardPlayerTest, KeysThatArentThePlayersPassOnAndCommandsGoToTheWindow)
{
    EXPECT_EQ(m_player.Key(Down(kVkF5)), KeyOutcome::kPlayCommand);
    EXPECT_EQ(m_player.Key(Down(kVkF6)), KeyOutcome::kRecordCommand);
    EXPECT_EQ(m_player.Key(Down(kVkF7)), KeyOutcome::kStopCommand);
    // The gap key A is swallowed on press and release, but Enter and Esc only on the press, as
    // their releases below are passed on.
    for (int code : std::initializer_list<int>{kVkReturn, kVkEscape, kA})
        EXPECT_EQ(m_player.Key(Down(code)), KeyOutcome::kSwallowed) << code;
    EXPECT_EQ(m_player.Key(Up(kA)), KeyOutcome::kSwallowed);
    for (int code : std::initializer_list<int>{kVkReturn, kVkEscape, kVkAdd, kVkF5})
        EXPECT_EQ(m_player.Key(Up(code)), KeyOutcome::kPassOn) << code;
    EXPECT_EQ(m_player.Key(Down(96 + 1)), KeyOutcome::kPassOn) << "keypad 1";
    // Alt turns the press into a system key message, and that alone makes the player leave Z to
    // others.
    EXPECT_EQ(m_player.Key({KeyMessage::kSysKeyDown, kZ, 1}), KeyOutcome::kPassOn) << "Alt+Z";
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(KeyboardPlayerTest, TheMouseNoteIsKeptApartFromTheKeysNotes)
{
    m_player.Key(Down(kZ));               // 48
    m_player.Key(Down(kVkAdd));           // octave +1
    // The octave is one higher by now, so the same key gives 48 + 12 = 60 for the mouse while the
    // computer key still holds 48. With a single store for both, one of the two notes would be
    // lost.
    m_player.PictureKey(PictureDown(kZ)); // 60
    m_player.PictureKey(PictureUp(kZ));
    m_player.Key(Up(kZ));
    EXPECT_THAT(Sent(),
                ElementsAre(Note(48, 100), kAllSoundOff, Note(60, 100), Note(60, 0), Note(48, 0)));
    // And the other way round: a key released while the mouse holds the same key.
    m_player.PictureKey(PictureDown(kS));
    // Both now hold note 61, which is 49 + 12, as the octave is still one up. Two presses must
    // lead to two releases, whichever ends first.
    m_player.Key(Down(kS));
    m_player.Key(Up(kS));
    m_player.PictureKey(PictureUp(kS));
    EXPECT_THAT(Sent(), ElementsAre(Note(61, 100), Note(61, 100), Note(61, 0), Note(61, 0)));
}

TEST_F(KeyboardPlayerTest, QAndVShareANoteAndASlotButEachReleasesItsOwn)
{
    m_player.Key(Down(kQ));
    m_player.Key(Down(kV));
    m_player.Key(Up(kQ));
    // The table has one flag for both keys, while the sounding notes are kept by key code, so V
    // can still end its own note.
    EXPECT_EQ(m_keys.keys[3], 0) << "the slot clears though V is still held";
    m_player.Key(Up(kV));
    EXPECT_THAT(Sent(), ElementsAre(Note(53, 100), Note(53, 100), Note(53, 0), Note(53, 0)));
}

TEST_F(KeyboardPlayerTest, ReleaseAllEndsEveryHeldNoteOnceAndLaterReleasesSendNothing)
{
    m_player.Key(Down(kZ));
    m_player.Key(Down(kS));
    m_player.PictureKey(PictureDown(kQ));
    Sent();
    m_repaints = 0;
    m_player.ReleaseAll();
    // The order in which the held notes end is left open. The mouse's note is among them.
    EXPECT_THAT(Sent(), UnorderedElementsAre(Note(48, 0), Note(49, 0), Note(53, 0)));
    for (std::uint8_t key : m_keys.keys)
        EXPECT_EQ(key, 0);
    // The count was set to 0 just before, so this is one repaint for the whole call and not one
    // for each key.
    EXPECT_EQ(m_repaints, 1);
    m_player.ReleaseAll();
    m_player.Key(Up(kZ));
    m_player.Key(Up(kS));
    m_player.PictureKey(PictureUp(kQ));
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(KeyboardPlayerTest, ANoteThePortDidNotTakeSendsNoReleaseOnceADeviceIsOpen)
{
    // Pressed while no device is open (the one chosen would not open), released once one is:
    // the computer key's, the picture's, and ReleaseAll's, which only end what sounded.
    m_port.Close();
    // Closing and opening may send messages of their own, so the back end is cleared after each.
    m_backend.Clear();
    m_player.Key(Down(kZ));
    m_player.PictureKey(PictureDown(kQ));
    m_player.Key(Down(kS));
    EXPECT_EQ(m_keys.keys[0], 1) << "the picture still shows the key held";
    ASSERT_EQ(m_port.Open(0), 1);
    m_backend.Clear();
    m_player.Key(Up(kZ));
    m_player.PictureKey(PictureUp(kQ));
    m_player.ReleaseAll();
    // Sent has not been called before in this test, so the sink's list still covers the presses
    // made while the port was closed. They must not have reached the take either.
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_EQ(m_keys.keys[0], 0);
    // A note that did go out still ends.
    m_player.Key(Down(kZ));
    m_player.Key(Up(kZ));
    EXPECT_THAT(Sent(), ElementsAre(Note(48, 100), Note(48, 0)));
}

TEST_F(KeyboardPlayerTest, WhileATakePlaysOrAPopupHasTheKeysOnlyAHeldKeysReleaseIsTaken)
{
    m_player.Key(Down(kZ));
    Sent();
    // A popup: presses are its own, the held key's release ends its note.
    EXPECT_FALSE(m_player.KeyUnderPopup(Down(kS)));
    EXPECT_FALSE(m_player.KeyUnderPopup(Down(kVkEscape)));
    EXPECT_TRUE(m_player.KeyUnderPopup(Up(kZ)));
    EXPECT_FALSE(m_player.KeyUnderPopup(Up(kZ))) << "nothing is held any more";
    EXPECT_THAT(Sent(), ElementsAre(Note(48, 0)));
    // Playing: the same, and Enter and Esc are taken both ways, doing nothing.
    m_player.Key(Down(kZ));
    Sent();
    EXPECT_FALSE(m_player.KeyWhilePlaying(Down(kS)));
    EXPECT_FALSE(m_player.KeyWhilePlaying(Down(kVkF7)));
    for (int code : std::initializer_list<int>{kVkReturn, kVkEscape}) {
        // Here Enter and Esc are taken, unlike under a popup, and F7 is left alone so that it can
        // still be used while the take plays.
        EXPECT_TRUE(m_player.KeyWhilePlaying(Down(code)));
        EXPECT_TRUE(m_player.KeyWhilePlaying(Up(code)));
    }
    EXPECT_TRUE(m_player.KeyWhilePlaying(Up(kZ)));
    EXPECT_THAT(Sent(), ElementsAre(Note(48, 0)));
}

TEST_F(KeyboardPlayerTest, AllNotesOffSilencesEveryChannelAndClearsTheSlots)
{
    // The voice counts its channels from 1, so channel 3 goes out as 2 in the status byte: 0x92
    // for a note.
    m_voice.channel = 3;
    m_player.Key(Down(kZ));
    EXPECT_THAT(Sent(), ElementsAre(Note(48, 100, 2)));
    m_player.AllNotesOff();
    std::vector<std::uint32_t> expected;
    for (int channel0 = 0; channel0 < 16; ++channel0)
        expected.push_back(kAllSoundOff + channel0);
    // The held note gets no release of its own. As Sent also compares the sink's list, none is
    // recorded in the take.
    EXPECT_EQ(Sent(), expected);
    for (std::uint8_t key : m_keys.keys)
        EXPECT_EQ(key, 0);
    // Choosing an octave silences one channel only, 0x78B0 + 2 = 0x78B2, and not all sixteen as
    // above.
    m_player.OctaveChosen();
    EXPECT_THAT(Sent(), ElementsAre(kAllSoundOff + 2)) << "on the voice's channel";
}
