// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for reading the language setting file. Beyond "no crash, no sanitizer report",
// it checks what must hold for every input, and compares with Qt's own JSON reader where both
// should agree.
//
//   fuzz_lang_file [libFuzzer options] [corpus...]   fuzzes
//   fuzz_lang_file --time FILE...                     times parse_saved_lang on each file
#include "rules/lang_file.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

// Qt's reader fails on valid JSON only for these reasons; any other failure means the text is not
// valid JSON, so it cannot hold a setting.
bool qt_limit_only(QJsonParseError::ParseError error) {
    return error == QJsonParseError::DeepNesting || error == QJsonParseError::IllegalNumber;
}

// The best of a few runs, in CPU time: other work on the machine stays out of the figure.
constexpr int timing_runs = 3;
constexpr double ms_per_second = 1000;

void time_parsing(int file_count, char** files) {
    for (int i = 0; i < file_count; ++i) {
        QFile file(QString::fromLocal8Bit(files[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", files[i]);
            std::exit(EXIT_FAILURE);
        }
        const QByteArray bytes = file.readAll();
        double best_ms = std::numeric_limits<double>::infinity();
        bool saved = false;
        for (int run = 0; run < timing_runs; ++run) {
            const std::clock_t start = std::clock();
            saved = halvoro::parse_saved_lang(bytes).has_value();
            const double took_ms = ms_per_second * double(std::clock() - start) / CLOCKS_PER_SEC;
            best_ms = std::min(best_ms, took_ms);
        }
        std::printf("%s %lld bytes %.1f ms %s\n", files[i], static_cast<long long>(bytes.size()),
                    best_ms, saved ? "saved" : "none");
    }
}

} // namespace

// Called by libFuzzer before it reads its own options.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    if (*argc >= 2 && std::string_view((*argv)[1]) == "--time") {
        time_parsing(*argc - 2, *argv + 2);
        std::exit(EXIT_SUCCESS);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvoro;
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const SavedLang saved = parse_saved_lang(bytes);
    const bool counts = counts_as_saved_language(saved);
    const std::optional<QString> code = saved_language_code(saved);

    require(!saved || !saved->isUndefined());
    require(!code || counts);
    if (saved && saved->isString()) {
        const QString text = saved->toString();
        const SavedLang written_back = parse_saved_lang(lang_file_content(text));
        require(written_back && written_back->toString() == text);
    }

    // Qt is more lenient than JSON (a byte order mark, ".5", raw control characters), so only its
    // refusals and its readings of texts we also read are compared.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError) {
        require(!saved || qt_limit_only(error.error));
    } else if (saved) {
        require(document.isObject());
        const SavedLang qt_saved = document.object().value(u"lang");
        require(counts_as_saved_language(qt_saved) == counts);
        require(saved_language_code(qt_saved) == code);
    }
    return 0;
}
