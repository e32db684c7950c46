// SPDX-License-Identifier: GPL-3.0-or-later
#include "device_test/texts.h"

namespace halvoro::device_test {

constexpr Texts english_texts{{
    "Halvoro Device Test",
    "How quickly and how accurately do you point?",
    "Circles lie on a ring and one of them is highlighted. Select it, with the mouse, a finger or "
    "a pen, as quickly and as accurately as you can; the next one lies across the ring. A "
    "practice round that is not scored comes first, then %1 rounds of %2 circles. The first "
    "press of each round starts it and is not timed.",
    "The rounds (distance across the ring \u00d7 circle size):",
    "%1 mm \u00d7 %2 mm, %3 bits",
    "Sizes are millimetres from the screen's own size: 1 mm is %1 pixels.",
    "This screen does not say how large it is, so sizes are in pixels, taking 1 mm as %1 pixels.",
    "The window is too small for the largest round: every size is shrunk alike, to %1%.",
    "Start",
    "Device check",
    "Export CSV\u2026",
    "Close",
    "Test again",
    "Back",
    "Practice round, not scored: %1 of %2",
    "Round %1 of %2: %3 of %4",
    "Select the highlighted circle to start round %1 of %2.",
    "Your pointing throughput",
    "%1 (%2): about %3 bits/s",
    "Across this test's %1 rounds: %2 to %3 bits/s.",
    "Your earlier tests with this device (%4): %1 to %2 bits/s, mean %3.",
    "Your first test with this device: its spread shows once there are more.",
    "No throughput: the selections had no spread along the way to the circles, or too few "
    "trials.",
    "Throughput changes from day to day, more for some hands than others: compare ranges, not "
    "single numbers.",
    "Missed %1 of %2 circles (%3%). Nominal difficulty %4 to %5 bits.",
    "Each round",
    "Round",
    "A (px)",
    "W (px)",
    "ID (bits)",
    "Ae (px)",
    "We (px)",
    "IDe (bits)",
    "MT (ms)",
    "Misses",
    "TP (bits/s)",
    "\u2014",
    "Kept in your practice record.",
    "Not kept in the practice record: %1",
    "Export the device tests",
    "CSV files (*.csv)",
    "Written: %1 and %2",
    "Could not write %1: %2",
    "Device check",
    "Input devices Qt sees:",
    "%1: %2; %3",
    "pressure",
    "tilt",
    "%1 touch points",
    "no pressure, tilt or touch points",
    "Events: %1 Hz over the last second, from %2",
    "Move or press over this page to measure the event rate.",
    "Pen: pressure %1, tilt %2\u00b0 \u00d7 %3\u00b0",
    "Pen: bring a pen to this page to see its pressure and tilt.",
    "Screen: %1 Hz, %2 \u00d7 %3 mm, %4 dots an inch, device pixel ratio %5",
    "Screen: %1 Hz; it does not say how large it is.",
    "Event times: whole milliseconds from the window system; the smallest step seen is %1 ms.",
    "Motion compression is off: every event the window system sends is counted.",
    "Mouse",
    "Touchpad",
    "Touch screen",
    "Pen",
    "Other pointer",
    "Usage: halvoro-device-test [--trials-csv FILE] [--sequences-csv FILE] [--print-targets]\n"
    "\n"
    "Without options, opens the device test. --trials-csv and --sequences-csv write the device\n"
    "tests in the practice record as CSV, one row per trial or per round, and end.\n"
    "--print-targets prints each round's circles on standard output as the round begins.\n",
    "halvoro-device-test: unknown option %1 (try --help)",
    "Written: %1",
    "halvoro-device-test: cannot write %1: %2",
}};

constexpr Texts chinese_texts{{
    "Halvoro \u88dd\u7f6e\u6e2c\u8a66",
    "\u4f60\u6307\u5f97\u591a\u5feb\u3001\u591a\u6e96\uff1f",
    "\u5713\u5708\u6392\u5728\u4e00\u500b\u74b0\u4e0a\uff0c\u5176\u4e2d\u4e00\u500b\u4eae\u8d77"
    "\u3002"
    "\u7528\u6ed1\u9f20\u3001\u624b\u6307\u6216\u7b46\uff0c\u76e1\u91cf\u53c8\u5feb\u53c8\u6e96"
    "\u5730"
    "\u9ede\u9078\u5b83\uff1b\u4e0b\u4e00\u500b\u5728\u74b0\u7684\u5c0d\u9762\u3002\u5148\u6709"
    "\u4e00"
    "\u8f2a\u4e0d\u8a08\u5206\u7684\u7df4\u7fd2\uff0c\u518d\u4f86\u662f %1 "
    "\u8f2a\uff0c\u6bcf\u8f2a "
    "%2 \u500b\u5713\u5708\u3002\u6bcf\u8f2a\u7684\u7b2c\u4e00\u6b21\u9ede\u9078\u958b\u59cb\u8a72"
    "\u8f2a\uff0c\u4e0d\u8a08\u6642\u3002",
    "\u5404\u8f2a\uff08\u74b0\u7684\u76f4\u5f91 \u00d7 \u5713\u5708\u5927\u5c0f\uff09\uff1a",
    "%1 \u6beb\u7c73 \u00d7 %2 \u6beb\u7c73\uff0c%3 \u4f4d\u5143",
    "\u5927\u5c0f\u4f9d\u87a2\u5e55\u81ea\u5df1\u56de\u5831\u7684\u5c3a\u5bf8\u63db\u7b97\uff1a1 "
    "\u6beb\u7c73\u662f %1 \u50cf\u7d20\u3002",
    "\u9019\u500b\u87a2\u5e55\u6c92\u6709\u56de\u5831\u5b83\u7684\u5c3a\u5bf8\uff0c\u6240\u4ee5"
    "\u5927"
    "\u5c0f\u4ee5\u50cf\u7d20\u8a08\uff0c\u628a 1 \u6beb\u7c73\u7576\u4f5c %1 \u50cf\u7d20\u3002",
    "\u8996\u7a97\u653e\u4e0d\u4e0b\u6700\u5927\u7684\u4e00\u8f2a\uff1a\u6240\u6709\u5927\u5c0f"
    "\u4e00"
    "\u8d77\u7e2e\u5c0f\u5230 %1%\u3002",
    "\u958b\u59cb",
    "\u88dd\u7f6e\u6aa2\u67e5",
    "\u532f\u51fa CSV\u2026",
    "\u95dc\u9589",
    "\u518d\u6e2c\u4e00\u6b21",
    "\u8fd4\u56de",
    "\u7df4\u7fd2\u8f2a\uff0c\u4e0d\u8a08\u5206\uff1a\u7b2c %1 / %2 \u500b",
    "\u7b2c %1 / %2 \u8f2a\uff1a\u7b2c %3 / %4 \u500b",
    "\u9ede\u9078\u4eae\u8d77\u7684\u5713\u5708\uff0c\u958b\u59cb\u7b2c %1 / %2 \u8f2a\u3002",
    "\u4f60\u7684\u6307\u5411\u50b3\u8f38\u7387",
    "%1\uff08%2\uff09\uff1a\u7d04 %3 \u4f4d\u5143/\u79d2",
    "\u672c\u6b21 %1 \u8f2a\u4e4b\u9593\uff1a%2 \u81f3 %3 \u4f4d\u5143/\u79d2\u3002",
    "\u4f60\u4ee5\u524d\u7528\u9019\u500b\u88dd\u7f6e\u7684\u6e2c\u8a66\uff1a%1 \u81f3 %2 "
    "\u4f4d\u5143/"
    "\u79d2\uff08\u5e73\u5747 %3\uff0c%4 \u6b21\uff09\u3002",
    "\u9019\u662f\u4f60\u7b2c\u4e00\u6b21\u7528\u9019\u500b\u88dd\u7f6e\u6e2c\u8a66\uff1a\u6e2c"
    "\u5f97"
    "\u66f4\u591a\u6b21\u5f8c\u5c31\u770b\u5f97\u5230\u5b83\u7684\u8d77\u4f0f\u3002",
    "\u6c92\u6709\u50b3\u8f38\u7387\uff1a\u9ede\u9078\u5728\u671d\u5411\u5713\u5708\u7684\u65b9"
    "\u5411"
    "\u4e0a\u6c92\u6709\u5206\u6563\uff0c\u6216\u6b21\u6578\u592a\u5c11\u3002",
    "\u50b3\u8f38\u7387\u6bcf\u5929\u90fd\u6703\u8b8a\uff0c\u6709\u4e9b\u4eba\u7684\u624b\u8b8a"
    "\u5f97"
    "\u66f4\u591a\uff1a\u8acb\u6bd4\u8f03\u7bc4\u570d\uff0c\u4e0d\u8981\u53ea\u770b\u55ae\u4e00"
    "\u6578"
    "\u5b57\u3002",
    "\u9ede\u932f %2 \u500b\u5713\u5708\u4e2d\u7684 %1 "
    "\u500b\uff08%3%\uff09\u3002\u540d\u7fa9\u96e3"
    "\u5ea6 %4 \u81f3 %5 \u4f4d\u5143\u3002",
    "\u5404\u8f2a",
    "\u8f2a",
    "A\uff08\u50cf\u7d20\uff09",
    "W\uff08\u50cf\u7d20\uff09",
    "ID\uff08\u4f4d\u5143\uff09",
    "Ae\uff08\u50cf\u7d20\uff09",
    "We\uff08\u50cf\u7d20\uff09",
    "IDe\uff08\u4f4d\u5143\uff09",
    "MT\uff08\u6beb\u79d2\uff09",
    "\u9ede\u932f",
    "TP\uff08\u4f4d\u5143/\u79d2\uff09",
    "\u2014",
    "\u5df2\u8a18\u5165\u4f60\u7684\u7df4\u7fd2\u7d00\u9304\u3002",
    "\u6c92\u6709\u8a18\u5165\u7df4\u7fd2\u7d00\u9304\uff1a%1",
    "\u532f\u51fa\u88dd\u7f6e\u6e2c\u8a66",
    "CSV \u6a94\u6848 (*.csv)",
    "\u5df2\u5beb\u5165\uff1a%1 \u53ca %2",
    "\u7121\u6cd5\u5beb\u5165 %1\uff1a%2",
    "\u88dd\u7f6e\u6aa2\u67e5",
    "Qt \u770b\u5f97\u5230\u7684\u8f38\u5165\u88dd\u7f6e\uff1a",
    "%1\uff1a%2\uff1b%3",
    "\u58d3\u529b",
    "\u50be\u659c",
    "%1 \u500b\u89f8\u63a7\u9ede",
    "\u6c92\u6709\u58d3\u529b\u3001\u50be\u659c\u6216\u89f8\u63a7\u9ede",
    "\u4e8b\u4ef6\uff1a\u6700\u8fd1\u4e00\u79d2 %1 Hz\uff0c\u4f86\u81ea %2",
    "\u5728\u9019\u9801\u4e0a\u79fb\u52d5\u6216\u6309\u4e0b\uff0c\u4ee5\u91cf\u6e2c\u4e8b\u4ef6"
    "\u7387\u3002",
    "\u7b46\uff1a\u58d3\u529b %1\uff0c\u50be\u659c %2\u00b0 \u00d7 %3\u00b0",
    "\u7b46\uff1a\u628a\u7b46\u79fb\u5230\u9019\u9801\u4e0a\uff0c\u5c31\u770b\u5f97\u5230\u58d3"
    "\u529b\u548c"
    "\u50be\u659c\u3002",
    "\u87a2\u5e55\uff1a%1 Hz\uff0c%2 \u00d7 %3 \u6beb\u7c73\uff0c\u6bcf\u82f1\u540b %4 \u9ede\uff0c"
    "\u88dd\u7f6e\u50cf\u7d20\u6bd4 %5",
    "\u87a2\u5e55\uff1a%1 Hz\uff1b\u5b83\u6c92\u6709\u56de\u5831\u5c3a\u5bf8\u3002",
    "\u4e8b\u4ef6\u6642\u9593\uff1a\u8996\u7a97\u7cfb\u7d71\u7d66\u7684\u6574\u6beb\u79d2\uff1b"
    "\u770b"
    "\u5230\u7684\u6700\u5c0f\u9593\u9694\u662f %1 \u6beb\u79d2\u3002",
    "\u79fb\u52d5\u58d3\u7e2e\u5df2\u95dc\u9589\uff1a\u8996\u7a97\u7cfb\u7d71\u9001\u4f86\u7684"
    "\u6bcf"
    "\u500b\u4e8b\u4ef6\u90fd\u8a08\u5165\u3002",
    "\u6ed1\u9f20",
    "\u89f8\u63a7\u677f",
    "\u89f8\u63a7\u87a2\u5e55",
    "\u7b46",
    "\u5176\u4ed6\u6307\u5411\u88dd\u7f6e",
    "\u7528\u6cd5\uff1ahalvoro-device-test [--trials-csv \u6a94\u6848] [--sequences-csv "
    "\u6a94\u6848] "
    "[--print-targets]\n"
    "\n"
    "\u4e0d\u52a0\u9078\u9805\u6642\u958b\u555f\u88dd\u7f6e\u6e2c\u8a66\u3002--trials-csv \u548c "
    "--sequences-csv "
    "\u628a\u7df4\u7fd2\u7d00\u9304\u88e1\u7684\u88dd\u7f6e\u6e2c\u8a66\u5beb\u6210 "
    "CSV\uff0c\u6bcf\u6b21\u9ede\u9078\u6216\u6bcf\u8f2a\u4e00\u5217\uff0c\u7136\u5f8c\u7d50\u675f"
    "\u3002\n"
    "--print-targets \u5728\u6bcf\u8f2a\u958b\u59cb\u6642\uff0c\u628a\u8a72\u8f2a\u7684\u5713\u5708"
    "\u5370\u5230\u6a19\u6e96\u8f38\u51fa\u3002\n",
    "halvoro-device-test\uff1a\u4e0d\u8a8d\u5f97\u7684\u9078\u9805 %1\uff08\u8a66\u8a66 "
    "--help\uff09",
    "\u5df2\u5beb\u5165\uff1a%1",
    "halvoro-device-test\uff1a\u7121\u6cd5\u5beb\u5165 %1\uff1a%2",
}};

static_assert(english_texts.whole() && chinese_texts.whole());

constexpr BothLanguages<Texts> device_test_texts{english_texts, chinese_texts};

const Texts& texts_for(Language language) {
    return device_test_texts.in(language);
}

QString device_kind_words(const Texts& texts, const QString& kind) {
    if (kind == u"mouse")
        return texts[Text::kind_mouse];
    if (kind == u"touchpad")
        return texts[Text::kind_touchpad];
    if (kind == u"touch")
        return texts[Text::kind_touch];
    if (kind == u"pen")
        return texts[Text::kind_pen];
    return texts[Text::kind_other];
}

} // namespace halvoro::device_test
