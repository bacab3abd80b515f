// SPDX-License-Identifier: GPL-3.0-or-later
// mount: the image as a folder, through FUSE 3. Each operation picks its input, asks
// Mount_image, and answers with its errno; the image's work is Mount_image's and the core's.
#define FUSE_USE_VERSION 35
#include <fcntl.h>
#include <fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli/kdtool.h"
#include "cli/mount_image.h"

namespace kdtool {
namespace {

Mount_image& Image() { return *static_cast<Mount_image*>(fuse_get_context()->private_data); }
Open_file& File_of(const fuse_file_info* fi) { return *reinterpret_cast<Open_file*>(fi->fh); }
uint64_t Handle(Open_file& file) { return reinterpret_cast<uint64_t>(&file); }
Place Place_of(const char* path) { return Mount_image::Place_of(path); }

// What an operation returns, or -errno for a refusal; any other failure is said on standard
// error (the terminal of a mount with -f) and answered with EIO.
template <typename Op>
int Answer(Op op) {
  try {
    return op();
  } catch (const Mount_refusal& refusal) {
    return -refusal.error;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kdtool: %s\n", e.what());
    return -EIO;
  }
}

void* Init(fuse_conn_info*, fuse_config* config) {
  // Every operation asks again: another program may have changed the image meanwhile.
  config->entry_timeout = config->attr_timeout = config->negative_timeout = 0;
  config->hard_remove = 1;  // no .fuse_hidden names: they do not fit 8.3
  config->nullpath_ok = 1;  // an unlinked open file is still read and written by its handle
  return fuse_get_context()->private_data;
}

int Getattr(const char* path, struct stat* st, fuse_file_info* fi) {
  return Answer([&] {
    Mount_image& image = Image();
    if (fi && fi->fh) {
      *st = image.Attributes({false, static_cast<int64_t>(File_of(fi).bytes.size())});
      return 0;
    }
    const auto node = image.Node_at(Place_of(path));
    if (!node) return -ENOENT;
    *st = image.Attributes(*node);
    return 0;
  });
}

// A folder's handle is its user area, so that readdir needs no path.
int Opendir(const char* path, fuse_file_info* fi) {
  return Answer([&] {
    const Place place = Place_of(path);
    if (!place.name.empty()) return -ENOTDIR;
    Image().Names_in(place.user);  // ENOENT where it is none
    fi->fh = place.user;
    return 0;
  });
}

int Readdir(const char*, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
            fuse_readdir_flags) {
  return Answer([&] {
    for (const char* dot : {".", ".."}) fill(buf, dot, nullptr, 0, fuse_fill_dir_flags{});
    for (const std::string& name : Image().Names_in(static_cast<uint8_t>(fi->fh)))
      fill(buf, name.c_str(), nullptr, 0, fuse_fill_dir_flags{});
    return 0;
  });
}

int Open(const char* path, fuse_file_info* fi) {
  return Answer([&] {
    const bool write = (fi->flags & O_ACCMODE) != O_RDONLY;
    fi->fh = Handle(Image().Open(Place_of(path), write, fi->flags & O_TRUNC));
    return 0;
  });
}

int Create(const char* path, mode_t, fuse_file_info* fi) {
  return Answer([&] {
    fi->fh = Handle(Image().Create(Place_of(path)));
    return 0;
  });
}

int Read(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  const std::vector<uint8_t>& bytes = File_of(fi).bytes;
  if (offset < 0 || static_cast<size_t>(offset) >= bytes.size()) return 0;
  const size_t n = std::min(size, bytes.size() - static_cast<size_t>(offset));
  std::memcpy(buf, bytes.data() + offset, n);
  return static_cast<int>(n);
}

int Write(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  return Answer([&] {
    Open_file& file = File_of(fi);
    const size_t end = static_cast<size_t>(offset) + size;
    Image().Resize(file, std::max(end, file.bytes.size()));
    std::memcpy(file.bytes.data() + offset, buf, size);
    return static_cast<int>(size);
  });
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
  return Answer([&] {
    if (fi && fi->fh)
      Image().Resize(File_of(fi), static_cast<size_t>(size));
    else
      Image().Truncate(Place_of(path), static_cast<size_t>(size));
    return 0;
  });
}

// close(2) and fsync(2) put what was written into the image; their failure is the caller's.
int Flush(const char*, fuse_file_info* fi) {
  return Answer([&] {
    Image().Commit(File_of(fi));
    return 0;
  });
}

int Fsync(const char* path, int, fuse_file_info* fi) { return Flush(path, fi); }

int Release(const char* path, fuse_file_info* fi) {
  Flush(path, fi);  // nobody hears a failure here: it was said at close, where there was one
  Image().Close(File_of(fi));
  return 0;
}

int Unlink(const char* path) {
  return Answer([&] {
    Image().Remove(Place_of(path));
    return 0;
  });
}

int Rename(const char* from, const char* to, unsigned int flags) {
  return Answer([&] {
    if (flags & RENAME_EXCHANGE) return -EINVAL;
    Image().Rename(Place_of(from), Place_of(to), !(flags & RENAME_NOREPLACE));
    return 0;
  });
}

int Mkdir(const char* path, mode_t) {
  return Answer([&] {
    Image().Make_folder(Place_of(path));
    return 0;
  });
}

int Rmdir(const char* path) {
  return Answer([&] {
    Image().Remove_folder(Place_of(path));
    return 0;
  });
}

// df: the disk's blocks and its directory's entries.
int Statfs(const char*, struct statvfs* st) {
  return Answer([&] {
    const kd::KD_state& kd = Image().State();
    const unsigned long block =
        static_cast<unsigned long>(kd.layout->records_per_block) * kd::Record_size;
    *st = {};
    st->f_bsize = st->f_frsize = block;
    st->f_blocks = static_cast<fsblkcnt_t>(kd.Total_K) * 1024 / block;
    st->f_bfree = st->f_bavail = static_cast<fsblkcnt_t>(kd.Free_K) * 1024 / block;
    st->f_files = static_cast<fsfilcnt_t>(kd.layout->dir_entries);
    st->f_ffree = st->f_favail = static_cast<fsfilcnt_t>(kd.Free_dir);
    st->f_namemax = 12;  // 8.3
    return 0;
  });
}

// The image keeps no modes, owners or times of its own: a change to what a file already has
// (cp -p, touch) succeeds, any other is refused.
int Chmod(const char* path, mode_t mode, fuse_file_info* fi) {
  return Answer([&] {
    struct stat st {};
    if (const int status = Getattr(path, &st, fi); status != 0) return status;
    return (mode & 07777) == (st.st_mode & 07777) ? 0 : -EPERM;
  });
}

int Chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
  return Answer([&] {
    struct stat st {};
    if (const int status = Getattr(path, &st, fi); status != 0) return status;
    const bool same = (uid == static_cast<uid_t>(-1) || uid == st.st_uid) &&
                      (gid == static_cast<gid_t>(-1) || gid == st.st_gid);
    return same ? 0 : -EPERM;
  });
}

int Utimens(const char* path, const timespec[2], fuse_file_info* fi) {
  struct stat st {};
  return Getattr(path, &st, fi);
}

// Links and special files have no place in the image.
int Link(const char*, const char*) { return -EPERM; }
int Mknod(const char*, mode_t, dev_t) { return -EPERM; }

fuse_operations Operations() {
  fuse_operations ops{};
  ops.init = Init;
  ops.getattr = Getattr;
  ops.opendir = Opendir;
  ops.readdir = Readdir;
  ops.open = Open;
  ops.create = Create;
  ops.read = Read;
  ops.write = Write;
  ops.truncate = Truncate;
  ops.flush = Flush;
  ops.fsync = Fsync;
  ops.release = Release;
  ops.unlink = Unlink;
  ops.rename = Rename;
  ops.mkdir = Mkdir;
  ops.rmdir = Rmdir;
  ops.statfs = Statfs;
  ops.chmod = Chmod;
  ops.chown = Chown;
  ops.utimens = Utimens;
  ops.link = Link;
  ops.symlink = Link;
  ops.mknod = Mknod;
  return ops;
}

// FUSE's arguments: the image as the file system's name (df and mount show it), read-only
// where asked, the kernel checking the modes.
struct Fuse_args {
  fuse_args args = FUSE_ARGS_INIT(0, nullptr);
  Fuse_args(const std::string& image, bool read_only) {
    char* options = nullptr;
    fuse_opt_add_opt(&options, "subtype=kdtool,default_permissions");
    if (read_only) fuse_opt_add_opt(&options, "ro");
    fuse_opt_add_opt_escaped(&options, ("fsname=" + image).c_str());
    for (const char* arg : {"kdtool", "-o", static_cast<const char*>(options)})
      fuse_opt_add_arg(&args, arg);
    std::free(options);
  }
  ~Fuse_args() { fuse_opt_free_args(&args); }
};

}  // namespace

int Cmd_mount(const Args& args) {
  const std::string image_path = std::filesystem::absolute(args.operands[0]).string();
  const std::string& folder = args.operands[1];
  Mount_image image(image_path, args, args.Has("--read-only"));  // refused before any mount
  if (!std::filesystem::is_directory(folder)) throw Failure("not a folder: " + folder);
  Fuse_args fuse_args(image_path, args.Has("--read-only"));
  const fuse_operations ops = Operations();
  fuse* session = fuse_new(&fuse_args.args, &ops, sizeof ops, &image);
  if (session == nullptr) throw Failure("cannot mount " + args.operands[0]);
  const std::unique_ptr<fuse, void (*)(fuse*)> destroying(session, fuse_destroy);
  if (fuse_mount(session, folder.c_str()) != 0)
    throw Failure("cannot mount " + args.operands[0] + " on " + folder);
  // Without -f the mount goes on in the background once it is in place.
  fuse_daemonize(args.Has("-f"));
  const int status =
      fuse_set_signal_handlers(fuse_get_session(session)) == 0 ? fuse_loop(session) : -1;
  fuse_remove_signal_handlers(fuse_get_session(session));
  fuse_unmount(session);
  return status < 0 ? 1 : 0;
}

}  // namespace kdtool
