/*
 * Finds the signed manifest and its signature among a release record's assets and downloads both
 * into memory. Both addresses must be known before the first request is made, and the caller gets
 * either the two texts or one fault. Nothing is verified here. refusalOf then sorts the faults
 * into those that refuse the release and the one that only means the fetch failed.
 */
#include "remote/release_attachments.h"

#include <optional>
#include <string>
#include <tuple>

namespace tervalis {

namespace {

// The first asset of that name decides; assets without a name are passed over.
std::optional<std::string> assetUrl(const quicktype::Giteejson& record, const std::string& name) {
    for (const quicktype::Asset& asset : record.assets) {
        if (asset.name && *asset.name == name) {
            return asset.browser_download_url;
        }
    }
    return std::nullopt;
}

}  // namespace

// An empty result means no refusal: NotFetched says nothing about the release itself. An oversized
// signature counts as a bad one.
std::optional<ReleaseRefusal> refusalOf(AttachmentFault fault) {
    switch (fault) {
        case AttachmentFault::NotAttached:
            return ReleaseRefusal::NotSigned;
        case AttachmentFault::ManifestTooLarge:
            return ReleaseRefusal::ManifestTooLarge;
        case AttachmentFault::SignatureTooLarge:
            return ReleaseRefusal::BadSignature;
        case AttachmentFault::NotFetched:
            break;
    }
    return std::nullopt;
}

Result<Attachments, AttachmentFault> downloadAttachments(const quicktype::Giteejson& record,
                                                         const TransferLimits& limits,
                                                         const StopToken& stop) {
    const auto manifestUrl = assetUrl(record, kManifestAssetName);
    const auto signatureUrl = assetUrl(record, kSignatureAssetName);
    if (!manifestUrl || !signatureUrl) {
        return Error<AttachmentFault>{AttachmentFault::NotAttached,
                                      std::string(kRefusalPrefix) + "发布中没有" +
                                          kManifestAssetName + "和" + kSignatureAssetName};
    }
    Attachments attachments;
    // Each tuple carries the address of the member to fill; that pointer also tells the two files
    // apart when an error is worded. The manifest comes first, so a failure there skips the
    // signature's request.
    for (const auto& [name, url, bytes] :
         {std::tuple{kManifestAssetName, *manifestUrl, &attachments.manifest},
          std::tuple{kSignatureAssetName, *signatureUrl, &attachments.signature}}) {
        HttpClient client;
        const HttpReply reply =
            client.get(url, "Accept: */*", limits, [&stop] { return stop.requested(); });
        // Tested before `complete`, because a body over the limit is not complete either and would
        // otherwise be reported as a network failure.
        if (reply.tooLarge) {
            const bool manifest = bytes == &attachments.manifest;
            return Error<AttachmentFault>{
                manifest ? AttachmentFault::ManifestTooLarge : AttachmentFault::SignatureTooLarge,
                std::string(kRefusalPrefix) +
                    (manifest ? std::string(name) + "过大" : "签名文件过大") + "(超过" +
                    std::to_string(limits.maxBodyBytes) + "字节)"};
        }
        if (!reply.complete || reply.status != 200) {
            // No check was made: the network failed, not the release.
            return Error<AttachmentFault>{AttachmentFault::NotFetched,
                                          std::string("获取签名清单失败:下载") + name +
                                              "失败!连接返回代码:" + std::to_string(reply.status)};
        }
        *bytes = reply.body;
    }
    return attachments;
}

}  // namespace tervalis
