import java.io.ByteArrayOutputStream;
import java.io.FileOutputStream;
import java.io.OutputStream;
import java.nio.file.Files;
import java.nio.file.Paths;

import jp.gr.java_conf.dangan.util.lha.CompressMethod;
import jp.gr.java_conf.dangan.util.lha.LhaProperty;

// Compresses each named file with libjlha-java's -lh1- encoder and prints
// one line per file: its size, its compressed size and the seconds spent
// encoding (reading the file excluded). With -o DIR, also writes each raw
// stream to DIR/<n>.lh1, numbered from 0 in argument order.
public class JlhaLh1Pack {
    public static void main(String[] args) throws Exception {
        String outDir = null;
        int first = 0;
        if (args.length >= 2 && args[0].equals("-o")) {
            outDir = args[1];
            first = 2;
        }
        for (int i = first; i < args.length; ++i) {
            byte[] input = Files.readAllBytes(Paths.get(args[i]));
            ByteArrayOutputStream stream = new ByteArrayOutputStream(input.length);
            long start = System.nanoTime();
            OutputStream encoder =
                CompressMethod.connectEncoder(stream, CompressMethod.LH1, LhaProperty.getProperties());
            encoder.write(input);
            encoder.close();
            double seconds = (System.nanoTime() - start) / 1e9;
            if (outDir != null) {
                try (FileOutputStream out = new FileOutputStream(outDir + "/" + (i - first) + ".lh1")) {
                    stream.writeTo(out);
                }
            }
            System.out.printf("%d %d %.6f %s%n", input.length, stream.size(), seconds, args[i]);
        }
    }
}
