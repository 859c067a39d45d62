/*
 * Turns packets into timed text lines in a trace file, and describes single packets for callers
 * that bring their own bytes. One process-wide setting holds the file for new connections;
 * TraceForNewConnection shares it with a PacketTrace, whose Write describes a packet under its own
 * lock and passes the line to TraceFile, which locks again to write it. Start and Stop change only
 * the setting: connections already traced hold their file and go on writing to it.
 */
#include "core/packet_trace.h"

#include <cstdlib>
#include <cwchar>
#include <new>

#include "core/guarded.h"
#include "core/utf8.h"
#include "platform/file.h"
#include "zjdwp/constants.h"
#include "zjdwp/packet_trace.h"

namespace zjdwp {

namespace {

// "2026-12-25 08:20:00 UTC" from the system clock, by the civil calendar: no library call that shares state
// with the host's own.
std::string UtcText(std::chrono::system_clock::time_point when) {
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division truncates toward zero, so a time before 1970 needs flooring: one second before it
    // gives rest -1, corrected to 86399 on day -1, which is 23:59:59 on 31 December 1969.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days now count from 1 March of year 0. With years starting in March, the leap day falls at a
    // year's end and the month lengths follow one formula. Day 0 becomes 719468: era 4, dayOfEra
    // 135080, yearOfEra 369, dayOfYear 306, shifted 10, which gives 1 January 1970.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shifted = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const int64_t month = shifted < 10 ? shifted + 3 : shifted - 9;
    // January and February close a year begun in March, so they belong to the next calendar year:
    // 369 + 1600 + 1 is 1970.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld UTC",
                  static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                  static_cast<long long>(rest % 60));
    return text;
}

// What new connections are traced into. The environment is read once, for a process that has not said.
struct TraceSetting {
    std::mutex mutex;
    // True once the environment was read or Start or Stop was called; from then on ZJDWP_TRACE is
    // not consulted.
    bool said = false;
    std::shared_ptr<TraceFile> file;

    static TraceSetting& Get() {
        static TraceSetting* setting = new TraceSetting();  // outlives every connection
        return *setting;
    }
};

}  // namespace

std::shared_ptr<TraceFile> TraceFile::Create(const std::string& path) {
    std::FILE* file = platform::CreateFileForWriting(path);
    if (!file) return nullptr;
    std::shared_ptr<TraceFile> made(new (std::nothrow) TraceFile(file));
    if (!made) std::fclose(file);
    return made;
}

TraceFile::~TraceFile() {
    std::fclose(m_file);
}

int TraceFile::NextConnection() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return ++m_connections;
}

void TraceFile::WriteLine(int connection, const std::string& line) {
    // Taken before the lock, so the time leaves out any wait for other connections; their lines
    // can therefore stand slightly out of time order. 2000350 microseconds are written as
    // 2.000350.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    char prefix[80];
    std::snprintf(prefix, sizeof prefix, "%lld.%06lld #%d ", static_cast<long long>(elapsed / 1000000),
                  static_cast<long long>(elapsed % 1000000), connection);
    std::lock_guard<std::mutex> hold(m_mutex);
    m_text.assign(prefix);
    m_text.append(line);
    m_text.push_back('\n');
    std::fwrite(m_text.data(), 1, m_text.size(), m_file);
    std::fflush(m_file);
}

// m_file is declared before m_connection and so is set first; file must not be null.
PacketTrace::PacketTrace(std::shared_ptr<TraceFile> file)
    : m_file(std::move(file)), m_connection(m_file->NextConnection()) {
    m_file->WriteLine(m_connection, "connection made " + UtcText(std::chrono::system_clock::now()));
}

void PacketTrace::Write(PacketDirection direction, const JDWPMessage& packet) noexcept {
    // A line that cannot be made is left out: the connection goes on as if untraced.
    Guarded([&] {
        // The describer and m_line serve both directions, so one packet at a time passes from
        // description to written line.
        std::lock_guard<std::mutex> hold(m_mutex);
        m_line.clear();
        m_describer.Describe(direction, packet, &m_line);
        m_file->WriteLine(m_connection, m_line);
        return JResult::SUCCESS;
    });
}

std::shared_ptr<PacketTrace> TraceForNewConnection() {
    std::shared_ptr<TraceFile> file;
    {
        TraceSetting& setting = TraceSetting::Get();
        std::lock_guard<std::mutex> hold(setting.mutex);
        if (!setting.said) {
            // Set before the attempt, so a file that cannot be made is not tried again for each
            // connection.
            setting.said = true;
            std::string path;
            if (platform::EnvironmentVariable("ZJDWP_TRACE", &path) && !path.empty())
                setting.file = TraceFile::Create(path);
        }
        file = setting.file;
    }
    if (!file) return nullptr;
    std::shared_ptr<PacketTrace> trace;
    Guarded([&] {
        trace = std::make_shared<PacketTrace>(std::move(file));
        return JResult::SUCCESS;
    });
    return trace;
}

}  // namespace zjdwp

using namespace zjdwp;

int32_t JPacketTrace::Start(const wchar_t* path) {
    if (!path || !*path) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        // Made before the setting is touched: when this fails, the earlier setting stays.
        std::shared_ptr<TraceFile> file = TraceFile::Create(EncodeUtf8(path, std::wcslen(path)));
        if (!file) return JDWPError::ILLEGAL_ARGUMENT;
        TraceSetting& setting = TraceSetting::Get();
        std::lock_guard<std::mutex> hold(setting.mutex);
        setting.said = true;
        setting.file = std::move(file);
        return JResult::SUCCESS;
    });
}

int32_t JPacketTrace::Stop() {
    TraceSetting& setting = TraceSetting::Get();
    // Declared before the lock and so destroyed after it: a file that nobody else holds is closed
    // once the mutex is free.
    std::shared_ptr<TraceFile> ended;
    std::lock_guard<std::mutex> hold(setting.mutex);
    setting.said = true;
    ended = std::move(setting.file);
    return JResult::SUCCESS;
}

// A failed allocation leaves null, which IdSizesKnown answers with false and the other calls with
// OUT_OF_MEMORY.
JPacketDescriber::JPacketDescriber() : m_describer(new (std::nothrow) PacketDescriber()) {}

JPacketDescriber::~JPacketDescriber() {
    delete m_describer;
}

int32_t JPacketDescriber::SetIdSizes(int32_t field, int32_t method, int32_t object, int32_t referenceType,
                                     int32_t frame) {
    if (!m_describer) return JDWPError::OUT_OF_MEMORY;
    const int32_t sizes[5] = {field, method, object, referenceType, frame};
    return m_describer->SetIdSizes(sizes) ? JResult::SUCCESS : JDWPError::ILLEGAL_ARGUMENT;
}

bool JPacketDescriber::IdSizesKnown() const {
    return m_describer && m_describer->IdSizesKnown();
}

int32_t JPacketDescriber::Describe(uint8_t direction, const uint8_t* packet, int32_t length, wchar_t** text) {
    *text = nullptr;
    if (!m_describer) return JDWPError::OUT_OF_MEMORY;
    // Tested before the cast below, so only the two known values become a PacketDirection.
    if (direction != TO_DEBUGGEE && direction != FROM_DEBUGGEE) return JDWPError::ILLEGAL_ARGUMENT;
    if (!packet || length < 0) return JDWPError::ILLEGAL_ARGUMENT;
    return Guarded([&] {
        std::string line;
        if (!m_describer->Describe(static_cast<PacketDirection>(direction), packet,
                                   static_cast<size_t>(length), &line))
            return JDWPError::ILLEGAL_ARGUMENT;
        const std::wstring wide =
            DecodeUtf8(reinterpret_cast<const unsigned char*>(line.data()), line.size());
        auto* copy = static_cast<wchar_t*>(std::malloc((wide.size() + 1) * sizeof(wchar_t)));
        if (!copy) return JDWPError::OUT_OF_MEMORY;
        std::wmemcpy(copy, wide.c_str(), wide.size() + 1);
        *text = copy;
        return JResult::SUCCESS;
    });
}
