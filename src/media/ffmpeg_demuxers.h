#pragma once

namespace orvane::media {

// The demuxers the transcoder's child may open: containers of one file each (a camcorder's
// MPEG-TS and MPEG-PS, Flash, ASF and Ogg among them); a playlist or concat list is none of
// them. The probe's and the poster's lists are built from this one, so what probes as a video
// can be transcoded.
inline constexpr char kFfmpegVideoDemuxers[] = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,flv,mpegts,mpeg,asf,ogg";

} // namespace orvane::media
