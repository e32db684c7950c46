// SPDX-License-Identifier: GPL-3.0-or-later
// The language setting file in a real working directory: how links, directories, pipes,
// oversized files and failed writes come out when it is loaded and saved.
#include "lang_file_kit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace halvoro;
using namespace halvoro::kit;

namespace {

// What the working directory holds under LANG_FILE before a test reads or writes it.
enum class Place {
    nothing,
    file,                        // the "zh" setting
    longer_file,                 // a longer hand-written "en" setting
    unreadable_file,             // the "zh" setting without read permission
    directory,                   // a directory named lang.json
    link_to_file,                // -> target.json, which holds the longer "en" setting
    link_to_link,                // -> middle.json -> target.json, as above
    dangling_link,               // -> target.json, which does not exist
    link_loop,                   // -> middle.json -> lang.json
    link_to_directory,           // -> a directory
    link_into_missing_directory, // -> missing/target.json
    pipe,                        // a named pipe that nobody writes to
    link_to_device,              // -> /dev/zero, which never ends
    file_at_size_limit,          // the "zh" setting padded with spaces to the size limit
    file_over_size_limit,        // one space more
};

// What stands in the way of a write, beyond what the working directory holds. (A folder that
// takes no new file is test_lang_save's.)
enum class Obstacle { none, full_disk };

// A full disk, as far as this process can tell, even for root: a limit on the size of the files
// it writes.
constexpr rlim_t full_disk_bytes = 4;

QByteArray padded_zh_setting(qint64 size) {
    const QByteArray content = lang_file_content(u"zh");
    return content + QByteArray(size - content.size(), ' ');
}

bool make_place(Place place) {
    const QString lang = QString::fromLatin1(LANG_FILE);
    switch (place) {
    case Place::nothing:
        return true;
    case Place::file:
        return write_file(lang, lang_file_content(u"zh"));
    case Place::longer_file:
        return write_file(lang, longer_en_content);
    case Place::unreadable_file:
        return write_file(lang, lang_file_content(u"zh")) && QFile::setPermissions(lang, {});
    case Place::directory:
        return QDir().mkdir(lang);
    case Place::link_to_file:
        return write_file("target.json", longer_en_content) && QFile::link("target.json", lang);
    case Place::link_to_link:
        return write_file("target.json", longer_en_content) &&
               QFile::link("target.json", "middle.json") && QFile::link("middle.json", lang);
    case Place::dangling_link:
        return QFile::link("target.json", lang);
    case Place::link_loop:
        return QFile::link(lang, "middle.json") && QFile::link("middle.json", lang);
    case Place::link_to_directory:
        return QDir().mkdir("settings") && QFile::link("settings", lang);
    case Place::link_into_missing_directory:
        return QFile::link("missing/target.json", lang);
    case Place::pipe:
        return mkfifo(LANG_FILE, S_IRUSR | S_IWUSR) == 0;
    case Place::link_to_device:
        return QFile::link("/dev/zero", lang);
    case Place::file_at_size_limit:
        return write_file(lang, padded_zh_setting(max_lang_file_bytes));
    case Place::file_over_size_limit:
        return write_file(lang, padded_zh_setting(max_lang_file_bytes + 1));
    }
    return false;
}

// Everything in the working directory a write could have touched: names, kinds, link targets,
// contents.
QStringList snapshot() {
    QStringList entries;
    const auto filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QFileInfo& entry : QDir().entryInfoList(filter, QDir::Name)) {
        if (entry.isSymLink())
            entries << entry.fileName() + " -> " + QDir().relativeFilePath(entry.symLinkTarget());
        else if (entry.isDir())
            entries << entry.fileName() + "/ " + QDir(entry.filePath()).entryList(filter).join(' ');
        else
            entries << entry.fileName() + ": " + QString::fromUtf8(read_setting(entry.filePath()));
    }
    return entries;
}

} // namespace

Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Obstacle)

class TestLangFile : public QObject {
    Q_OBJECT

    WorkingDirPerCase work_dir;

private slots:
    // Each test gets a fresh, empty working directory.
    void init() { QVERIFY(work_dir.enter()); }
    void cleanup() { work_dir.leave(); }

    void loading_reads_the_working_directory_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("code");
        QTest::newRow("no file") << Place::nothing << false << "";
        QTest::newRow("file") << Place::file << true << "zh";
        QTest::newRow("unreadable file") << Place::unreadable_file << false << "";
        QTest::newRow("directory") << Place::directory << false << "";
        QTest::newRow("link to a file") << Place::link_to_file << true << "en";
        QTest::newRow("link to a link") << Place::link_to_link << true << "en";
        QTest::newRow("dangling link") << Place::dangling_link << false << "";
        QTest::newRow("link loop") << Place::link_loop << false << "";
        QTest::newRow("link to a directory") << Place::link_to_directory << false << "";
        QTest::newRow("named pipe") << Place::pipe << false << "";
        QTest::newRow("link to a device") << Place::link_to_device << false << "";
        QTest::newRow("file at the size limit") << Place::file_at_size_limit << true << "zh";
        QTest::newRow("file over the size limit") << Place::file_over_size_limit << false << "";
    }
    void loading_reads_the_working_directory() {
        QFETCH(Place, place);
        QFETCH(bool, saved);
        QFETCH(QString, code);
        if (place == Place::unreadable_file && running_as_root())
            QSKIP("root reads files without read permission");

        QVERIFY(make_place(place));
        const SavedLang value = load_lang();
        QCOMPARE(value.has_value(), saved);
        QCOMPARE(code_of(value), code);
    }

    void saving_replaces_the_whole_content_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("code");
        QTest::newRow("new file, en") << Place::nothing << "en";
        QTest::newRow("new file, zh") << Place::nothing << "zh";
        QTest::newRow("other code") << Place::file << "en";
        QTest::newRow("longer content") << Place::longer_file << "zh";
    }
    void saving_replaces_the_whole_content() {
        QFETCH(Place, place);
        QFETCH(QString, code);
        QVERIFY(make_place(place));

        QVERIFY(save_lang(code));
        QCOMPARE(snapshot(),
                 QStringList{"lang.json: " + QString::fromUtf8(lang_file_content(code))});
        QCOMPARE(code_of(load_lang()), code);
    }

    void saving_through_a_link_writes_its_target_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QStringList>("after");
        const QString zh = QString::fromUtf8(lang_file_content(u"zh"));
        QTest::newRow("link to a file")
            << Place::link_to_file << QStringList{"lang.json -> target.json", "target.json: " + zh};
        QTest::newRow("link to a link")
            << Place::link_to_link
            << QStringList{"lang.json -> middle.json", "middle.json -> target.json",
                           "target.json: " + zh};
        QTest::newRow("dangling link")
            << Place::dangling_link
            << QStringList{"lang.json -> target.json", "target.json: " + zh};
        // A loop has no target to write: the plain file that replaces it makes the setting work.
        QTest::newRow("link loop")
            << Place::link_loop << QStringList{"lang.json: " + zh, "middle.json -> lang.json"};
    }
    void saving_through_a_link_writes_its_target() {
        QFETCH(Place, place);
        QFETCH(QStringList, after);
        QVERIFY(make_place(place));

        QVERIFY(save_lang("zh"));
        QCOMPARE(snapshot(), after);
        QCOMPARE(code_of(load_lang()), QStringLiteral("zh"));
    }

    void failed_save_leaves_everything_as_it_was_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<Obstacle>("obstacle");
        QTest::newRow("directory named lang.json") << Place::directory << Obstacle::none;
        QTest::newRow("link into a missing directory")
            << Place::link_into_missing_directory << Obstacle::none;
        QTest::newRow("full disk") << Place::longer_file << Obstacle::full_disk;
        QTest::newRow("full disk, through a link") << Place::link_to_file << Obstacle::full_disk;
    }
    void failed_save_leaves_everything_as_it_was() {
        QFETCH(Place, place);
        QFETCH(Obstacle, obstacle);
        QVERIFY(make_place(place));
        const QStringList before = snapshot();

        bool saved = false;
        if (obstacle == Obstacle::full_disk) {
            // The limit's signal is ignored, so a write past it fails instead of ending the test.
            rlimit previous_limit{};
            QVERIFY(getrlimit(RLIMIT_FSIZE, &previous_limit) == 0);
            const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
            const auto restore = qScopeGuard([&] {
                setrlimit(RLIMIT_FSIZE, &previous_limit);
                std::signal(SIGXFSZ, previous_handler);
            });
            rlimit lowered = previous_limit;
            lowered.rlim_cur = full_disk_bytes;
            QVERIFY(setrlimit(RLIMIT_FSIZE, &lowered) == 0);
            saved = save_lang("zh");
        } else {
            saved = save_lang("zh");
        }
        QVERIFY(!saved);
        QCOMPARE(snapshot(), before);
    }
};

QTEST_GUILESS_MAIN(TestLangFile)
#include "test_lang_file.moc"
