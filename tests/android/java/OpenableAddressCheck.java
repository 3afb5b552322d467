import com.quorvy.plumbrix.engine.OpenableAddress;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.List;

/** Runs the phone's openable-address rule on the shared table; exit 1 on any disagreement. */
public final class OpenableAddressCheck {
    private OpenableAddressCheck() {}

    // \xNN escapes stand for bytes; the table is UTF-8, so decode after replacing them.
    static String unescape(String text) {
        final ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        final byte[] raw = text.getBytes(StandardCharsets.UTF_8);
        for (int i = 0; i < raw.length; ++i) {
            if (raw[i] == '\\' && i + 3 < raw.length && raw[i + 1] == 'x') {
                bytes.write(Integer.parseInt(new String(raw, i + 2, 2, StandardCharsets.US_ASCII), 16));
                i += 3;
            } else {
                bytes.write(raw[i]);
            }
        }
        return new String(bytes.toByteArray(), StandardCharsets.UTF_8);
    }

    public static void main(String[] args) throws IOException {
        final List<String> lines = Files.readAllLines(Paths.get(args[0]), StandardCharsets.UTF_8);
        int cases = 0;
        int wrong = 0;
        for (String line : lines) {
            if (line.isEmpty() || line.startsWith("#")) continue;
            final int space = line.indexOf(' ');
            final String verdict = space < 0 ? line : line.substring(0, space);
            final String address = space < 0 ? "" : unescape(line.substring(space + 1));
            final boolean expected = verdict.equals("open");
            ++cases;
            if (OpenableAddress.isOpenable(address) != expected) {
                System.err.println("expected to " + verdict + ": '" + line + "'");
                ++wrong;
            }
        }
        if (OpenableAddress.isOpenable(null)) {
            System.err.println("expected to refuse null");
            ++wrong;
        }
        System.out.println(cases + " cases, " + wrong + " wrong");
        System.exit(wrong == 0 && cases > 0 ? 0 : 1);
    }
}
