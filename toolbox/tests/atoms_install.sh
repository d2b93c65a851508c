#!/bin/sh
# atoms_install.sh ARCHIVE VERSION SCILAB_CLI SOURCE_DIR BUILD_DIR
#
# The binary ATOMS package as a user gets it, run with a fresh HOME (through
# fresh-home.sh): the archive copied out of the build tree, installed offline
# into the user section by the host's package manager, then, each in a new
# host: the commands are there without any exec (autoload), libkovrel and
# the gateway come from the installed copy, the toolbox's unit tests pass
# there under test_run, the help jar holds a page per command and doc/ the
# plot that the overview names; sequences of loaders of other trees (one
# broken), the unloader, atomsLoad and held commands beside the package
# crash nothing; the package is removed; a last host has none of the
# commands.
#
# Where the system allows a mount namespace, the source and build trees are
# hidden (an empty directory mounted over each) from every host started
# after the copy, so that nothing can reach them; elsewhere no file of the
# installed copy may name them.
set -eu
archive=$1 version=$2 scilab=$3 source_dir=$4 build_dir=$5
commands='"kovrel_fdcs", "kovrel_fscs", "kovrel_fcompsum", "kovrel_exactsum", "kovrel_exactdot"'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"
cp "$archive" "$work/"
# Another tree beside the package, and a copy of it whose gateway cannot
# load (no libkovrel), for the sequences of loaders below.
cp -R "$build_dir/toolbox/kovrel" "$work/tree"
cp -R "$work/tree" "$work/broken"
rm "$work"/broken/sci_gateway/cpp/libkovrel.*
package="$work/$(basename "$archive")"
cd "$work"

hide=""
if unshare -m true 2>/dev/null; then
  hide="unshare -m"
elif unshare -rm true 2>/dev/null; then
  hide="unshare -rm"
fi
# host SCILAB-CODE [OPTION...]: a fresh host, with the trees hidden where
# possible; a Scilab error ends it with a non-zero status.
host() {
  code=$1; shift
  if [ -n "$hide" ]; then
    $hide sh -c 'mount --bind "$1" "$2" && mount --bind "$1" "$3" && shift 3 && exec "$@"' \
      hide "$work/empty" "$build_dir" "$source_dir" "$scilab" -nwni -nb -quit "$@" -e "$code"
  else
    "$scilab" -nwni -nb -quit "$@" -e "$code"
  fi
}
if [ -n "$hide" ]; then
  echo "source and build trees hidden from the host ($hide)"
else
  echo "no mount namespace: source and build trees not hidden, checking the copy instead"
fi

echo "== install"
host "atomsSetConfig('offline', 'True');
      installed = atomsInstall('$package', 'user');
      assert_checkequal(installed(1, 1:3), ['kovrel', '$version', 'user']);
      mputl(pathconvert(installed(1, 4), %f, %t), '$work/installed_path');"
installed=$(cat "$work/installed_path")
echo "installed in $installed"

echo "== the installed copy"
gateway="$installed/sci_gateway/cpp/libgw_kovrel.so"
libkovrel=$(ls "$installed"/sci_gateway/cpp/libkovrel.so.*)
for library in "$gateway" $libkovrel; do
  if readelf -d "$library" | grep -q '(RPATH)'; then
    echo "$library has an RPATH" >&2; exit 1
  fi
done
runpath=$(readelf -d "$gateway" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
if [ "$runpath" != '$ORIGIN' ]; then
  echo "RUNPATH of the gateway: '$runpath', expected \$ORIGIN" >&2; exit 1
fi
if readelf -d "$libkovrel" | grep -q '(RUNPATH)'; then
  echo "libkovrel has a RUNPATH" >&2; exit 1
fi
if grep -r -l -a -F -e "$source_dir" -e "$build_dir" "$installed"; then
  echo "files of the installed copy above name the source or build tree" >&2; exit 1
fi

echo "== autoloaded in a new host; unit tests and help jar of the installed copy"
host "for c = [$commands]
          assert_checktrue(isdef(c));
      end
      assert_checkequal(kovrel_fdcs([1, 2^100, 1, -2^100]), 2);
      maps = mgetl('/proc/self/maps');
      for lib = ['/sci_gateway/cpp/libgw_kovrel.so', '/sci_gateway/cpp/libkovrel.so.']
          mapped = maps(grep(maps, lib));
          assert_checktrue(mapped <> []);
          assert_checkequal(grep(mapped, '$installed' + lib), 1:size(mapped, '*'));
      end
      assert_checktrue(isfile('$installed/doc/accuracy.png'));
      jar = '$installed/jar/scilab_en_US_help.jar';
      assert_checktrue(isfile(jar));
      listing = unix_g('unzip -Z1 ' + jar);
      for page = [$commands, 'kovrel']
          assert_checktrue(or(listing == 'scilab_en_US_help/' + page + '.html'));
      end
      if ~test_run('kovrel', [], ['show_error', 'show_diff']) then
          exit(1);
      end"

echo "== the package beside other trees: loaders, unloader, atomsLoad, held commands"
# Autoloaded first: the other trees' loaders keep the package's gateway; a
# held command outlives the unloader and an atomsLoad of the loaded package.
host "f = kovrel_fdcs;
      held = list(kovrel_exactsum);
      exec('$work/tree/loader.sce', -1);
      assert_checktrue(execstr('exec(''$work/broken/loader.sce'', -1)', 'errcatch') == 0);
      assert_checkequal(kovrel_fdcs(1), 1);
      exec('$installed/unloader.sce', -1);
      assert_checkfalse(isdef('kovrel_fdcs'));
      assert_checkequal(f(2), 2);
      atomsLoad('kovrel');
      g = held(1);
      assert_checkequal(g([1, 2^100, 1, -2^100]), 2);"
# Without autoload: the build tree first, then atomsLoad; a broken tree
# first, then atomsLoad.
host "exec('$work/tree/loader.sce', -1);
      f = kovrel_fdcs;
      atomsLoad('kovrel');
      assert_checkequal(kovrel_fdcs(1), 1);
      exec('$work/tree/unloader.sce', -1);
      assert_checkequal(f(2), 2);" -noatomsautoload
host "assert_checktrue(execstr('exec(''$work/broken/loader.sce'', -1)', 'errcatch') <> 0);
      assert_checkfalse(isdef('kovrel_fdcs'));
      atomsLoad('kovrel');
      assert_checkequal(kovrel_fdcs(1), 1);" -noatomsautoload

echo "== remove"
# The package is loaded in this host (autoload), so the host removes it at
# its next start; its commands, held or not, work until then.
host "f = kovrel_fdcs;
      atomsRemove('kovrel', 'user');
      assert_checkequal(f(3), 3);
      assert_checkequal(kovrel_fdcs(4), 4);"

echo "== gone from a new host"
host "for c = [$commands]
          assert_checkfalse(isdef(c));
      end
      assert_checkfalse(atomsIsInstalled('kovrel'));
      assert_checkequal(size(atomsAutoloadList(), 1), 0);"
if [ -e "$installed" ]; then
  echo "$installed is still there" >&2; exit 1
fi
echo "package installed, autoloaded, tested and removed"
