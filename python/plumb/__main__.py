"""python3 -m plumb: which libraries the package loaded, and what it offers."""
import plumb

ops = sum(1 for ns in plumb.interfaces.values() for n in vars(ns) if n[:1].isupper())
print(f"plumb {plumb.__version__}")
print(f"library:  {plumb.library_path}")
print(f"platform: {plumb.platform_path}")
print(f"found by: {plumb.found_by}")
print(f"{ops} operations in {len(plumb.interfaces)} interfaces; "
      f"{len(plumb.batch_entries)} go through batch entries")
for name, why in sorted(plumb.unavailable.items()):
    print(f"not offered: {name}: {why}")
