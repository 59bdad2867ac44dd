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
    const Outcome<Multistatus> read = readMultistatus(bytes);
    FUZZ_CHECK(read.ok != !read.error.isEmpty());
    if (!read.ok)
        FUZZ_CHECK(read.value.resources.isEmpty() && read.value.syncToken.isEmpty());
    for (const DavResource &resource : read.value.resources) {
        FUZZ_CHECK(!resource.href.isEmpty());
        FUZZ_CHECK(resource.href == resource.href.trimmed());
    }
    FUZZ_CHECK(weight(read.value) <= 3 * bytes.size() + 16);

    const Outcome<Multistatus> again = readMultistatus(bytes);
    FUZZ_CHECK(again.ok == read.ok && again.value.resources == read.value.resources &&
               again.value.syncToken == read.value.syncToken);
    return 0;
}
