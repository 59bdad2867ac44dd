// SPDX-License-Identifier: GPL-3.0-or-later
#include "xsettings.h"

namespace
{
enum SettingType : std::uint8_t { Integer = 0, String = 1, Color = 2 };

// Reads the property's fields in order, in its byte order; any read past the end fails, and
// every later one with it.
class Reader
{
public:
    explicit Reader(std::string_view data) : m_data(data) {}

    bool ok() const { return m_ok; }
    void setBigEndian(bool big) { m_big = big; }

    std::uint32_t number(std::size_t bytes)
    {
        if (!take(bytes))
            return 0;
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const auto byte = static_cast<unsigned char>(m_data[m_at - bytes + i]);
            value = m_big ? value << 8 | byte : value | std::uint32_t(byte) << (8 * i);
        }
        return value;
    }

    // length bytes of text, followed by what pads them to a multiple of four.
    std::string text(std::size_t length)
    {
        if (!take(length))
            return {};
        std::string value(m_data.substr(m_at - length, length));
        skip((4 - length % 4) % 4);
        return value;
    }

    void skip(std::size_t bytes) { take(bytes); }

private:
    bool take(std::size_t bytes)
    {
        if (!m_ok || bytes > m_data.size() - m_at)
            m_ok = false;
        else
            m_at += bytes;
        return m_ok;
    }

    std::string_view m_data;
    std::size_t m_at = 0;
    bool m_big = false;
    bool m_ok = true;
};
} // namespace

// Bytes after the last setting are left alone, as GTK does.
std::optional<XSettings> parseXSettings(std::string_view data)
{
    Reader in(data);
    // The byte order as X names it: 0 least significant byte first, 1 most.
    const std::uint32_t order = in.number(1);
    if (order > 1)
        return std::nullopt;
    in.setBigEndian(order == 1);
    in.skip(3);
    in.skip(4); // the manager's serial
    const std::uint32_t count = in.number(4);
    XSettings settings;
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        const std::uint32_t type = in.number(1);
        in.skip(1);
        std::string name = in.text(in.number(2));
        in.skip(4); // the serial of its last change
        switch (type) {
        case Integer:
            settings.insert_or_assign(std::move(name), static_cast<std::int32_t>(in.number(4)));
            break;
        case String:
            settings.insert_or_assign(std::move(name), in.text(in.number(4)));
            break;
        case Color:
            in.skip(8);
            break;
        default:
            return std::nullopt;
        }
    }
    if (!in.ok())
        return std::nullopt;
    return settings;
}
