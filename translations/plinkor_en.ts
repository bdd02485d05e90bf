<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>Plinkor</name>
    <message>
        <source>ツールバーの作成に失敗しました。</source>
        <translation>Failed to create the toolbar.</translation>
    </message>
    <message>
        <source>MIDI音源を使用できません。</source>
        <translation>No MIDI output device is available.</translation>
    </message>
    <message>
        <source>MIDI音源がすでに使用されているか、その他の理由で使用できません。</source>
        <translation>The MIDI output device is already in use or cannot be used for another reason.</translation>
    </message>
    <message>
        <source>ｽﾀﾝﾀﾞｰﾄﾞMIDIﾌｧｲﾙ(*.mid)</source>
        <translation>Standard MIDI File (*.mid)</translation>
    </message>
    <message>
        <source>ファイルの保存に失敗しました。</source>
        <translation>Failed to save the file.</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>About Plinkor</translation>
    </message>
    <message>
        <source>設定(&amp;S)</source>
        <translation>&amp;Settings...</translation>
    </message>
    <message>
        <source>ﾊﾞｰｼﾞｮﾝ情報(&amp;A)...</source>
        <translation>&amp;About Plinkor...</translation>
    </message>
    <message>
        <source>橙色(&amp;A)</source>
        <translation>Or&amp;ange</translation>
    </message>
    <message>
        <source>緑色(&amp;G)</source>
        <translation>&amp;Green</translation>
    </message>
    <message>
        <source>その他(&amp;O)</source>
        <translation>&amp;Other</translation>
    </message>
    <message>
        <source>液晶バックライト</source>
        <translation>LCD Backlight</translation>
    </message>
    <message>
        <source>参照(&amp;R)</source>
        <translation>Colo&amp;r...</translation>
    </message>
    <message>
        <source>ファイル保存時に標準で開くフォルダ</source>
        <translation>Default folder for saved files</translation>
    </message>
    <message>
        <source>参照(&amp;F)</source>
        <translation>&amp;Folder...</translation>
    </message>
    <message>
        <source>テンポ(&amp;T)</source>
        <translation>&amp;Tempo</translation>
    </message>
    <message>
        <source>拍子(&amp;B)</source>
        <translation>&amp;Beats</translation>
    </message>
    <message>
        <source>分解能(&amp;V)</source>
        <translation>PP&amp;Q</translation>
    </message>
    <message>
        <source>メトロノーム</source>
        <translation>Metronome</translation>
    </message>
    <message>
        <source>メトロノームを使用しない(&amp;M)</source>
        <translation>&amp;Metronome off</translation>
    </message>
    <message>
        <source>拍の頭を強調(&amp;A)</source>
        <translation>&amp;Accent beat 1</translation>
    </message>
    <message>
        <source>その他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>倍速で録音(&amp;D)</source>
        <translation>&amp;Double speed</translation>
    </message>
    <message>
        <source>注:PC-98シリーズで録音速度が遅くなる時にチェックして下さい。</source>
        <translation>Note: check this when a PC-98 is too slow to record.</translation>
    </message>
    <message>
        <source>基本設定</source>
        <translation>Basic Settings</translation>
    </message>
    <message>
        <source>一般</source>
        <translation>General</translation>
    </message>
    <message>
        <source>録音</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>整数を入力してください。</source>
        <translation>Enter an integer.</translation>
    </message>
    <message>
        <source>%1 から %2 までの整数を入力してください。</source>
        <translation>Enter an integer from %1 to %2.</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>適用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>フォルダを選択してください</source>
        <translation>Select a folder</translation>
    </message>
    <message>
        <source>内蔵シンセサイザーの音を出せる音声出力がありません（PulseAudio、ALSA、JACK、SDL2 を試しました）。PipeWire か PulseAudio を起動するか、JACK サーバーを起動してください。</source>
        <translation>The built-in synthesizer has no audio output to play through (PulseAudio, ALSA, JACK and SDL2 were tried). Start PipeWire or PulseAudio, or start a JACK server.</translation>
    </message>
    <message>
        <source>内蔵シンセサイザーの SoundFont を読み込めません。General MIDI の SoundFont （timgm6mb-soundfont または fluid-soundfont-gm）を入れ直してください。</source>
        <translation>The built-in synthesizer cannot load its SoundFont. Reinstall a General MIDI SoundFont (timgm6mb-soundfont or fluid-soundfont-gm).</translation>
    </message>
    <message>
        <source>保存されていないテイクを書き出せませんでした: %1</source>
        <translation>The unsaved take could not be written: %1</translation>
    </message>
    <message>
        <source>保存されていないテイクを %1 に書き出しました。</source>
        <translation>The unsaved take was written to %1.</translation>
    </message>
    <message>
        <source>テイクが保存されていません。終了する前に保存しますか?</source>
        <translation>The take has not been saved. Save it before quitting?</translation>
    </message>
    <message>
        <source>保存(&amp;S)...</source>
        <translation>&amp;Save...</translation>
    </message>
    <message>
        <source>保存しない(&amp;D)</source>
        <translation>&amp;Don&apos;t Save</translation>
    </message>
    <message>
        <source>今の演奏をテイクにする(&amp;K)</source>
        <translation>&amp;Keep What I Just Played</translation>
    </message>
</context>
</TS>
