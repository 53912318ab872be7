/*
 * Maps each kind of release refusal to fixed wording, once in Chinese and once in English. Both
 * functions are plain switches over the same kinds, so a new kind or a changed meaning has to be
 * entered in both. The texts are string literals that last as long as the program, so a
 * RefusalWords can be copied and kept freely.
 */
#include "shell/refusal_words.h"

namespace tervalis {

namespace {

constexpr const char* kWaitChinese = "请等待发布者发布通过校验的新版本,然后重新获取";
constexpr const char* kWaitEnglish = "wait for the publisher's next release, then fetch again";
// Named in both languages by the two refusals that concern the sequences kept on this computer.
constexpr const char* kSequenceFile = "Installcache\\release-sequence.txt";
// Deleting the kept sequences is the player's own way out: the advice says
// what it costs.
constexpr const char* kDeleteChinese =
    "删除这个文件后可以重新获取,但删除后下一个签名的发布即使较旧也会被接受";
constexpr const char* kDeleteEnglish =
    "deleting this file lets the next signed release in, even an older one";

}  // namespace

// An entry with two values leaves `file` null, which tells callers that the advice concerns no
// file.
RefusalWords chineseRefusalWords(ReleaseRefusal kind) {
    switch (kind) {
        case ReleaseRefusal::NotSigned:
            return {"这个发布没有附带发布者的签名", kWaitChinese};
        case ReleaseRefusal::BadSignature:
            return {"这个发布的签名和文件不符,可能在签名后被改动过", kWaitChinese};
        case ReleaseRefusal::UnknownKey:
            // A build that predates the publisher's new key meets this too.
            return {"这个发布不是用本工具认可的发布者公钥签名的",
                    "请等待发布者发布新的版本,或把本工具更新到最新版本"};
        case ReleaseRefusal::NoSequence:
            return {"这个发布的签名中没有发布序号", kWaitChinese};
        case ReleaseRefusal::MalformedSequence:
            return {"这个发布的签名中的发布序号格式不对或不止一个", kWaitChinese};
        // This kind and the next are about the player's own record, not the release, so waiting
        // for a new release would not help: the advice is to delete the file.
        case ReleaseRefusal::SequenceUnreadable:
            return {"本机记录的已接受发布序号无法读取", kDeleteChinese, kSequenceFile};
        case ReleaseRefusal::SequenceDamaged:
            return {"本机记录已接受发布序号的文件已损坏", kDeleteChinese, kSequenceFile};
        // With sequence 7 already taken, a release numbered 6 is OlderSequence; another one
        // numbered 7 whose manifest differs is ReusedSequence.
        case ReleaseRefusal::OlderSequence:
            return {"这个发布的序号低于本机已接受过的发布,是一个旧的发布", kWaitChinese};
        case ReleaseRefusal::ReusedSequence:
            return {"这个发布的序号和本机已接受过的发布相同,清单却不同", kWaitChinese};
        case ReleaseRefusal::MissingSha256:
            return {"这个发布的清单中有安装包缺少SHA-256校验值", kWaitChinese};
        case ReleaseRefusal::MalformedSha256:
            return {"这个发布的清单中有安装包的SHA-256校验值格式不对", kWaitChinese};
        case ReleaseRefusal::UnreadableManifest:
            return {"这个发布的签名清单无法解析", kWaitChinese};
        case ReleaseRefusal::ManifestTooLarge:
            return {"这个发布的签名清单过大", kWaitChinese};
    }
    // Reached only by a value that has no case above; without it the function would run off its
    // end with nothing returned.
    return {"这个发布未通过校验", kWaitChinese};
}

// Keeps the order of cases of the Chinese switch, which makes the two easy to compare.
RefusalWords englishRefusalWords(ReleaseRefusal kind) {
    switch (kind) {
        case ReleaseRefusal::NotSigned:
            return {"the release carries no publisher's signature", kWaitEnglish};
        case ReleaseRefusal::BadSignature:
            return {"its signature does not match its files (changed after signing, or malformed)",
                    kWaitEnglish};
        case ReleaseRefusal::UnknownKey:
            return {"it is not signed by a publisher key this build carries",
                    "wait for the publisher's next release, or update this tool"};
        case ReleaseRefusal::NoSequence:
            return {"its signature names no release sequence (seq:N)", kWaitEnglish};
        case ReleaseRefusal::MalformedSequence:
            return {"its signature's release sequence (seq:N) is malformed or given twice",
                    kWaitEnglish};
        case ReleaseRefusal::SequenceUnreadable:
            return {"the release sequences already taken cannot be read", kDeleteEnglish,
                    kSequenceFile};
        case ReleaseRefusal::SequenceDamaged:
            return {"the file that keeps the release sequences already taken is damaged",
                    kDeleteEnglish, kSequenceFile};
        case ReleaseRefusal::OlderSequence:
            return {
                "its sequence is lower than that of a release already taken: it is an "
                "older release",
                kWaitEnglish};
        case ReleaseRefusal::ReusedSequence:
            return {"its sequence is that of a release already taken, with another manifest",
                    kWaitEnglish};
        case ReleaseRefusal::MissingSha256:
            return {"a package in its manifest has no SHA-256", kWaitEnglish};
        case ReleaseRefusal::MalformedSha256:
            return {"a package in its manifest has a malformed SHA-256", kWaitEnglish};
        case ReleaseRefusal::UnreadableManifest:
            return {"its signed manifest cannot be read", kWaitEnglish};
        case ReleaseRefusal::ManifestTooLarge:
            return {"its signed manifest is larger than any release's may be", kWaitEnglish};
    }
    return {"it failed its check", kWaitEnglish};
}

// `advice` must not be null, as a string is built from it either way. The std::string around it is
// needed in the second branch, since two character pointers cannot be added. With a file the line
// ends like "even an older one: Installcache\release-sequence.txt".
std::string adviceLine(const RefusalWords& words) {
    return words.file == nullptr ? words.advice : std::string(words.advice) + ": " + words.file;
}

}  // namespace tervalis
