/*
 * Builds a whole mailbox in memory, the same bytes on each call, since nothing here reads a clock
 * or a random source. peopleMailbox() hands a rising index to one builder per kind of message;
 * each starts with head() for the common headers, then adds its own Content-Type, the blank line
 * and the body. Pictures and the PDF are made byte by byte and go through mailBase64() into their
 * MIME part. The index alone sets a message's date and Message-ID, so vector order, date order and
 * file name order agree.
 */
#include "Simulator/Peers/PeopleMailbox.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace lumora::peers {

namespace {

constexpr const char* kFrom = "From: Ann Example <ann@mail.test>\r\n";
constexpr const char* kTo = "To: Reader <reader@mail.test>\r\n";

// The checksum at the end of a PNG chunk, computed bit by bit, lowest bit first: the register
// starts as all ones and is inverted at the end.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts the data alone, while the CRC covers the type and the data. An empty IEND
// chunk therefore has length 0 and still a CRC over its four letters.
void pngChunk(std::string& png, const char* type, const std::string& data) {
    putBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    putBigEndian(png, crc32(body));
}

// A square PNG of one colour with a white frame, side at most 100 so that
// its pixels fit one stored (uncompressed) deflate block.
std::string squarePng(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // A row is one filter byte and three bytes per pixel, so side 80 gives 80 * 241 = 19280 bytes
    // and side 100 gives 30100. The block length below has 16 bits, so more than 65535 bytes would
    // be cut short by the cast.
    std::string raw;
    for (int y = 0; y < side; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < side; ++x) {
            const bool frame = x < 4 || y < 4 || x >= side - 4 || y >= side - 4;
            raw += static_cast<char>(frame ? 255 : r);
            raw += static_cast<char>(frame ? 255 : g);
            raw += static_cast<char>(frame ? 255 : b);
        }
    }
    // The zlib header. Read as one number, 0x7801 is 30721, a multiple of 31 as the format
    // demands.
    std::string zlib = "\x78\x01";
    zlib += '\x01';  // the last block, stored
    const auto length = static_cast<std::uint16_t>(raw.size());
    zlib += static_cast<char>(length & 0xFF);
    zlib += static_cast<char>(length >> 8);
    // A stored block repeats its length inverted, low byte first both times: 19280 is 0x4B50,
    // which gives the bytes 50 4B AF B4.
    zlib += static_cast<char>(~length & 0xFF);
    zlib += static_cast<char>((~length >> 8) & 0xFF);
    zlib += raw;
    // Adler-32 over the uncompressed bytes, which ends a zlib stream. It goes out big-endian with
    // the second sum in the upper half, unlike the block length above.
    std::uint32_t a = 1;
    std::uint32_t s = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        s = (s + a) % 65521;
    }
    putBigEndian(zlib, (s << 16) | a);
    std::string header;
    putBigEndian(header, static_cast<std::uint32_t>(side));
    putBigEndian(header, static_cast<std::uint32_t>(side));
    header += "\x08\x02";  // 8 bits, RGB
    // Compression method, filter method and no interlacing. A string literal would end at its
    // first zero byte, hence the counted constructor.
    header += std::string(3, '\0');
    std::string png = "\x89PNG\r\n\x1a\n";
    pngChunk(png, "IHDR", header);
    pngChunk(png, "IDAT", zlib);
    pngChunk(png, "IEND", "");
    return png;
}

// Messages are a day apart, the newest on the fixture's last day.
std::string dateHeader(int index) {
    static const char* kMonths[] = {"Oct", "Nov", "Dec"};
    // Index 0 is 1 October. Index 59 gives day 60, less 31 for October: 29 November. December
    // starts at index 61, and the table holds up to index 91, which is 31 December.
    const int dayOfYear = 274 + index;  // 1 October + index
    int month = 0;
    int day = dayOfYear - 273;
    if (day > 31) {
        day -= 31;
        month = 1;
        if (day > 30) {
            day -= 30;
            month = 2;
        }
    }
    // With its day of the week, as mail programs write it (1 October 2026
    // is a Thursday): the mail reader reads the date only in that form.
    static const char* kWeekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    char out[80];
    // Index 59 gives "Sun, 29 Nov 2026 17:53:00": 59 % 7 = 3, 8 + 59 % 10 = 17 and 413 % 60 = 53.
    std::snprintf(out, sizeof out, "Date: %s, %02d %s 2026 %02d:%02d:00 +0000\r\n", kWeekdays[index % 7], day,
                  kMonths[month], 8 + index % 10, (index * 7) % 60);
    return out;
}

// Stops after a complete header line but without the blank line that ends the headers, so a caller
// must go on with its Content-Type and then the blank line.
std::string head(int index, const std::string& subject) {
    char id[64];
    std::snprintf(id, sizeof id, "Message-ID: <people-%02d@mail.test>\r\n", index);
    return std::string(kFrom) + kTo + "Subject: " + subject + "\r\n" + dateHeader(index) + id +
           "MIME-Version: 1.0\r\n";
}

// A one-page PDF saying one line, its cross-reference table counted.
std::string onePagePdf(const std::string& line) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    // The line goes between the parentheses of a PDF string as it is, so it must hold no backslash
    // and no unpaired parenthesis.
    const std::string stream = "BT /F1 24 Tf 72 720 Td (" + line + ") Tj ET";
    // An object's number is its place in this array plus one, and references such as "5 0 R" rely
    // on that order. /Length counts the stream text only, not the line breaks around it.
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
    };
    int number = 1;
    for (const auto& object : objects) {
        // Taken before the object is appended, so it points at the object's number; the first
        // offset is 9, the length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(number++) + " 0 obj\n" + object + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The count includes entry 0, the head of the free list, so five objects give 6, here and in
    // /Size below.
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        char entry[32];
        // A cross-reference entry must be exactly 20 bytes, because readers find entry n by
        // multiplication; the space before the line break makes up the twentieth.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string filler(int index) {
    return head(index, "Weekly note " + std::to_string(index + 1)) +
           "Content-Type: text/plain; charset=utf-8\r\n\r\n"
           "Nothing new this week: note " +
           std::to_string(index + 1) + " of the series.\r\n";
}

std::string plainNote(int index) {
    return head(index, "Lunch on Friday") +
           "Content-Type: text/plain; charset=utf-8\r\n\r\n"
           "Hello,\r\n\r\nshall we meet for lunch on Friday at noon?\r\n\r\nAnn\r\n";
}

// The HTML names its pictures by "cid:", which must equal the Content-ID of a later part without
// its angle brackets. mailBase64() ends with a line break, so the next delimiter starts on a line
// of its own.
std::string htmlWithPictures(int index) {
    return head(index, "Two pictures from the trip") +
           "Content-Type: multipart/related; boundary=\"rel-b\"; type=\"text/html\"\r\n\r\n"
           "--rel-b\r\n"
           "Content-Type: text/html; charset=utf-8\r\n\r\n"
           "<html><body><h2>Our trip</h2><p>The red one:</p>"
           "<img src=\"cid:red@mail.test\" width=\"80\" height=\"80\">"
           "<p>And the blue one:</p><img src=\"cid:blue@mail.test\" width=\"80\" height=\"80\">"
           "</body></html>\r\n"
           "--rel-b\r\n"
           "Content-Type: image/png; name=\"red.png\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-ID: <red@mail.test>\r\n"
           "Content-Disposition: inline; filename=\"red.png\"\r\n\r\n" +
           mailBase64(squarePng(80, 200, 40, 40)) +
           "--rel-b\r\n"
           "Content-Type: image/png; name=\"blue.png\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-ID: <blue@mail.test>\r\n"
           "Content-Disposition: inline; filename=\"blue.png\"\r\n\r\n" +
           mailBase64(squarePng(80, 40, 80, 200)) + "--rel-b--\r\n";
}

// The two bodies are nested in a part of their own, with a boundary that differs from the outer
// one and is closed before the PDF starts. Plain text comes first because in multipart/alternative
// the last form is the preferred one.
std::string alternativeWithPdf(int index) {
    return head(index, "Quarterly report") +
           "Content-Type: multipart/mixed; boundary=\"mixed-b\"\r\n\r\n"
           "--mixed-b\r\n"
           "Content-Type: multipart/alternative; boundary=\"alt-b\"\r\n\r\n"
           "--alt-b\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\n"
           "The quarterly report is attached.\r\n"
           "--alt-b\r\n"
           "Content-Type: text/html; charset=utf-8\r\n\r\n"
           "<html><body><p>The <b>quarterly report</b> is attached.</p></body></html>\r\n"
           "--alt-b--\r\n\r\n"
           "--mixed-b\r\n"
           "Content-Type: application/pdf; name=\"Quarterly report.pdf\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment; filename=\"Quarterly report.pdf\"\r\n\r\n" +
           mailBase64(onePagePdf("Quarterly report")) + "--mixed-b--\r\n";
}

std::string officeAndPicture(int index) {
    // Opens with the delimiter, so parts can be chained one after another; the closing delimiter
    // is added once, after the picture. The office files hold one line of plain text, so only the
    // type and the file name mark them as documents.
    auto part = [](const std::string& type, const std::string& file, const std::string& bytes) {
        return "--mixed-b\r\nContent-Type: " + type + "; name=\"" + file +
               "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" +
               file + "\"\r\n\r\n" + mailBase64(bytes);
    };
    return head(index, "Budget and notes") +
           "Content-Type: multipart/mixed; boundary=\"mixed-b\"\r\n\r\n"
           "--mixed-b\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n\r\n"
           "The budget, the meeting notes and a photo of the whiteboard.\r\n" +
           part("application/vnd.ms-excel", "Budget.xls", "Budget 2027: 1200 for travel, 300 for paper.\n") +
           part("application/msword", "Meeting notes.doc",
                "Meeting notes: print the minutes for everyone.\n") +
           part("application/vnd.openxmlformats-officedocument.presentationml.presentation", "Plan.pptx",
                "Plan: three slides.\n") +
           "--mixed-b\r\nContent-Type: image/png; name=\"Whiteboard.png\"\r\nContent-Transfer-Encoding: "
           "base64\r\nContent-Disposition: attachment; filename=\"Whiteboard.png\"\r\n\r\n" +
           mailBase64(squarePng(60, 40, 160, 60)) + "--mixed-b--\r\n";
}

}  // namespace

// Three bytes become four characters of six bits each. A lone "A" (0x41) gives v = 0x410000 and so
// "QQ==". Missing bytes count as zero bits, and '=' stands in for the characters that have no
// input bits.
std::string mailBase64(const std::string& bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t column = 0;
    auto put = [&](char c) {
        out += c;
        if (++column == 76) {
            out += "\r\n";
            column = 0;
        }
    };
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 2]);
        put(kAlphabet[(v >> 18) & 63]);
        put(kAlphabet[(v >> 12) & 63]);
        put(i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=');
        put(i + 2 < bytes.size() ? kAlphabet[v & 63] : '=');
    }
    // A full last line already has its break from put(), so the text ends with exactly one, and
    // empty input gives an empty string.
    if (column != 0) out += "\r\n";
    return out;
}

std::vector<MailboxMessage> peopleMailbox() {
    std::vector<MailboxMessage> box;
    // Must equal the number of single messages pushed below: it sets where the fillers stop
    // (indexes 0 to 55), so that the last message gets index 59.
    constexpr int kSpecial = 4;
    for (int i = 0; i < kPeopleMailboxSize - kSpecial; ++i) box.push_back({"", filler(i)});
    int index = kPeopleMailboxSize - kSpecial;
    box.push_back({"", plainNote(index++)});
    box.push_back({"", htmlWithPictures(index++)});
    box.push_back({"", alternativeWithPdf(index++)});
    box.push_back({"", officeAndPicture(index++)});
    for (std::size_t i = 0; i < box.size(); ++i) {
        char name[32];
        // Names count from 1 and have two digits, "01-people.eml" to "60-people.eml", so sorting
        // by name keeps the order up to 99 messages.
        std::snprintf(name, sizeof name, "%02zu-people.eml", i + 1);
        box[i].name = name;
    }
    return box;
}

}  // namespace lumora::peers
