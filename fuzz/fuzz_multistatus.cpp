// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the reader of the WebDAV multistatus answers a server sends to a sync. Besides the
// sanitizers' own checks, every input must keep these properties:
//  - an answer is either read, or refused with a reason and nothing in it kept;
//  - every resource read names itself (an href) and has no blanks at the ends of its href;
//  - the reader keeps no more than the input holds: what it gives back never outweighs the
//    input by more than three times (no entity is expanded);
//  - reading the same bytes twice gives the same answer.
#include "check.h"
#include "dav/multistatus.h"

namespace
{
qsizetype weight(const Multistatus &read)
{
    qsizetype total = read.syncToken.size();
    for (const DavResource &resource : read.resources) {
        total += resource.href.size() + resource.etag.size() + resource.data.size() +
                 resource.principal.size() + resource.displayName.size();
        for (const QString &home : resource.addressBookHomes + resource.calendarHomes)
            total += home.size();
    }
    return total;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const Multistatus read = readMultistatus(bytes);
    FUZZ_CHECK(read.ok != !read.error.isEmpty());
    if (!read.ok)
        FUZZ_CHECK(read.resources.isEmpty() && read.syncToken.isEmpty());
    for (const DavResource &resource : read.resources) {
        FUZZ_CHECK(!resource.href.isEmpty());
        FUZZ_CHECK(resource.href == resource.href.trimmed());
    }
    FUZZ_CHECK(weight(read) <= 3 * bytes.size() + 16);

    const Multistatus again = readMultistatus(bytes);
    FUZZ_CHECK(again.ok == read.ok && again.resources == read.resources &&
               again.syncToken == read.syncToken);
    return 0;
}
